#include "analysis/count_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>

namespace spotra {

std::optional<double> AgreementCounts::precision() const
{
    if (window == 0)
        return std::nullopt;
    return double(matched) / window;
}

std::optional<double> AgreementCounts::recall() const
{
    if (reference == 0)
        return std::nullopt;
    return double(matched) / reference;
}

std::optional<double> AgreementCounts::f1() const
{
    const std::optional<double> p = precision();
    const std::optional<double> r = recall();
    if (!p || !r || *p + *r == 0)
        return std::nullopt;
    return 2 * *p * *r / (*p + *r);
}

AgreementCounts &AgreementCounts::operator+=(const AgreementCounts &other)
{
    window += other.window;
    reference += other.reference;
    matched += other.matched;
    return *this;
}

AgreementCounts CountComparisonResult::total() const
{
    AgreementCounts sum;
    for (const AgreementCounts &c : classes)
        sum += c;
    return sum;
}

namespace {

constexpr int ReferenceSide = 0;
constexpr int WindowSide = 1;

double limitedRadius(double radius)
{
    if (!(radius >= 0)) // NaN too
        return 0;
    return std::min(radius, MaxComparisonRadius);
}

std::uint64_t pointKey(std::int64_t x, std::int64_t y)
{
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

} // namespace

// How far a comparison has come, told to the caller's control now and then, and where it stops:
// a cancel (thrown) or a limit on the links looked at (the groups left keep their pairs).
class ComparisonProgress {
public:
    ComparisonProgress(const ComparisonControl *control, std::int64_t nodes)
        : m_control(control), m_total(std::max<std::int64_t>(nodes, 1))
    {
    }

    void check() const
    {
        if (m_control && m_control->cancel && m_control->cancel->load(std::memory_order_relaxed))
            throw ComparisonCancelled();
    }
    // Links looked at while gathering a group; false once the limit is passed.
    bool spendLinks(std::int64_t links)
    {
        check();
        m_links += links;
        if (m_control && m_control->linkLimit >= 0 && m_links > m_control->linkLimit) {
            m_stopped = true;
            return false;
        }
        return true;
    }
    void startGroup(std::int64_t nodes) { m_group = nodes; }
    // Within the group under way, this part of parts is done.
    void within(std::int64_t part, std::int64_t parts)
    {
        check();
        tell(m_done + m_group * part / std::max<std::int64_t>(parts, 1));
    }
    void endGroup()
    {
        m_done += m_group;
        m_group = 0;
        if (++m_groups % 64 == 0 || m_done >= m_total)
            tell(m_done);
    }
    bool stopped() const { return m_stopped; }

private:
    void tell(std::int64_t done) const
    {
        check();
        if (m_control && m_control->progress)
            m_control->progress(std::min(done, m_total), m_total);
    }

    const ComparisonControl *m_control;
    std::int64_t m_total;
    std::int64_t m_done = 0;
    std::int64_t m_group = 0;
    std::int64_t m_groups = 0;
    std::int64_t m_links = 0;
    bool m_stopped = false;
};

// The markers of one class on both sides, gathered by point (markers at one point are one node
// with a multiplicity, so a heap of duplicates costs as much as one marker), in buckets of the
// radius, with the pairs as flows between nodes. Pairs are made by a minimum-cost flow per group of
// nodes that reach each other within the radius: successive shortest augmenting paths (Dijkstra over
// reduced costs, stopped at the first node that can still take a pair), which gives the largest
// number of pairs at the smallest total distance.
class CountComparison::ClassMatching {
public:
    explicit ClassMatching(double radius)
        : m_radiusSquared(radius * radius),
          m_cellSize(std::max<std::int64_t>(1, std::int64_t(std::ceil(radius))))
    {
    }

    // A node id is index * 2 + side.
    static int sideOf(int id) { return id & 1; }
    static int indexOf(int id) { return id >> 1; }
    static int idOf(int side, int index) { return index * 2 + side; }

    // Adds a marker at p to a side; returns its node.
    int add(int side, QPoint p)
    {
        Side &s = m_sides[side];
        const std::uint64_t key = pointKey(p.x(), p.y());
        auto found = s.at.find(key);
        if (found != s.at.end()) {
            ++s.nodes[size_t(found->second)].count;
            ++s.total;
            return idOf(side, found->second);
        }
        int index;
        if (!s.freeNodes.empty()) {
            index = s.freeNodes.back();
            s.freeNodes.pop_back();
            s.nodes[size_t(index)] = Node{};
        } else {
            index = int(s.nodes.size());
            s.nodes.emplace_back();
            s.mark.push_back(0);
            s.local.push_back(0);
        }
        Node &n = s.nodes[size_t(index)];
        n.x = p.x();
        n.y = p.y();
        n.count = 1;
        s.at.emplace(key, index);
        s.cells[cellKey(p.x(), p.y())].push_back(index);
        ++s.total;
        return idOf(side, index);
    }

    // Takes one marker at p from a side (there must be one). Its pairs are let go of; the nodes that
    // held them are returned in seeds to be matched again.
    void remove(int side, QPoint p, std::vector<int> &seeds)
    {
        Side &s = m_sides[side];
        const auto found = s.at.find(pointKey(p.x(), p.y()));
        if (found == s.at.end())
            return;
        const int index = found->second;
        Node &n = s.nodes[size_t(index)];
        releaseFlows(side, index, seeds);
        --n.count;
        --s.total;
        if (n.count > 0) {
            seeds.push_back(idOf(side, index));
            return;
        }
        std::vector<int> &cell = s.cells[cellKey(n.x, n.y)];
        cell.erase(std::find(cell.begin(), cell.end(), index));
        if (cell.empty())
            s.cells.erase(cellKey(n.x, n.y));
        s.at.erase(found);
        n.alive = false;
        s.freeNodes.push_back(index);
    }

    // Matches again the groups of nodes that the seeds reach; returns the rectangle of their points.
    // Where the links looked at would pass the progress's limit, the groups left stay as they are
    // and the progress tells so.
    QRect rematch(const std::vector<int> &seeds, ComparisonProgress &progress)
    {
        ++m_stamp;
        QRect area;
        std::vector<int> group;
        for (int seed : seeds) {
            const Node *n = node(seed);
            if (!n->alive || markOf(seed) == m_stamp)
                continue;
            if (!collectGroup(seed, group, progress))
                break;
            for (int id : group) {
                const Node *g = node(id);
                area |= QRect(QPoint(g->x, g->y), QPoint(g->x, g->y)); // no arithmetic: a centre may lie at INT_MAX
            }
            progress.startGroup(std::int64_t(group.size()));
            matchGroup(group, progress);
            progress.endGroup();
        }
        return area;
    }

    // Matches every group.
    void matchAll(ComparisonProgress &progress)
    {
        std::vector<int> seeds;
        for (int side : {ReferenceSide, WindowSide})
            for (size_t i = 0; i < m_sides[side].nodes.size(); ++i)
                if (m_sides[side].nodes[i].alive)
                    seeds.push_back(idOf(side, int(i)));
        rematch(seeds, progress);
    }

    std::int64_t nodeCount() const
    {
        return std::int64_t(m_sides[0].nodes.size() - m_sides[0].freeNodes.size() + m_sides[1].nodes.size()
                            - m_sides[1].freeNodes.size());
    }

    int total(int side) const { return m_sides[side].total; }
    int matched() const { return m_matched; }

    template <typename Fn>
    void forEachNode(int side, Fn &&fn) const
    {
        for (const Node &n : m_sides[side].nodes)
            if (n.alive)
                fn(n);
    }

    struct Flow {
        int node; // index on the other side
        int amount;
    };
    struct Node {
        std::int32_t x = 0;
        std::int32_t y = 0;
        int count = 0;
        int matched = 0;
        bool alive = true;
        std::vector<Flow> flows;
    };
    const Node &referenceNode(int index) const { return m_sides[ReferenceSide].nodes[size_t(index)]; }
    const Node &windowNode(int index) const { return m_sides[WindowSide].nodes[size_t(index)]; }

private:
    struct Side {
        std::vector<Node> nodes;
        std::vector<int> freeNodes;
        std::vector<unsigned> mark;
        std::vector<int> local;
        std::unordered_map<std::uint64_t, int> at;
        std::unordered_map<std::uint64_t, std::vector<int>> cells;
        int total = 0;
    };

    Node *node(int id) { return &m_sides[sideOf(id)].nodes[size_t(indexOf(id))]; }
    unsigned &markOf(int id) { return m_sides[sideOf(id)].mark[size_t(indexOf(id))]; }
    int &localOf(int id) { return m_sides[sideOf(id)].local[size_t(indexOf(id))]; }

    std::uint64_t cellKey(std::int64_t x, std::int64_t y) const
    {
        return pointKey(floorDiv(x, m_cellSize), floorDiv(y, m_cellSize));
    }

    // Calls fn(index, distance) for every node of a side within the radius of (x, y).
    template <typename Fn>
    void forEachNear(int side, std::int64_t x, std::int64_t y, Fn &&fn) const
    {
        const Side &s = m_sides[side];
        const std::int64_t cx = floorDiv(x, m_cellSize);
        const std::int64_t cy = floorDiv(y, m_cellSize);
        for (std::int64_t i = cx - 1; i <= cx + 1; ++i) {
            for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
                const auto cell = s.cells.find(pointKey(i, j));
                if (cell == s.cells.end())
                    continue;
                for (int index : cell->second) {
                    const Node &n = s.nodes[size_t(index)];
                    const std::int64_t dx = n.x - x;
                    const std::int64_t dy = n.y - y;
                    if (dx > m_cellSize || dx < -m_cellSize || dy > m_cellSize || dy < -m_cellSize)
                        continue;
                    const double squared = double(dx * dx + dy * dy);
                    if (squared <= m_radiusSquared)
                        fn(index, std::sqrt(squared));
                }
            }
        }
    }

    void releaseFlows(int side, int index, std::vector<int> &seeds)
    {
        Node &n = m_sides[side].nodes[size_t(index)];
        const int other = 1 - side;
        for (const Flow &f : n.flows) {
            Node &partner = m_sides[other].nodes[size_t(f.node)];
            auto back = std::find_if(partner.flows.begin(), partner.flows.end(),
                                     [&](const Flow &g) { return g.node == index; });
            partner.flows.erase(back);
            partner.matched -= f.amount;
            m_matched -= f.amount;
            seeds.push_back(idOf(other, f.node));
        }
        n.flows.clear();
        n.matched = 0;
    }

    // The nodes that reach the seed through links within the radius, marked with the stamp. False
    // where the links looked at pass the progress's limit first (the group is then left alone).
    bool collectGroup(int seed, std::vector<int> &group, ComparisonProgress &progress)
    {
        group.clear();
        m_groupLinks = 0;
        markOf(seed) = m_stamp;
        group.push_back(seed);
        std::int64_t links = 0;
        for (size_t k = 0; k < group.size(); ++k) {
            const int id = group[k];
            const Node *n = node(id);
            const int other = 1 - sideOf(id);
            forEachNear(other, n->x, n->y, [&](int index, double) {
                ++links;
                const int neighbour = idOf(other, index);
                if (markOf(neighbour) != m_stamp) {
                    markOf(neighbour) = m_stamp;
                    group.push_back(neighbour);
                }
            });
            if ((k & 255) == 255 || k + 1 == group.size()) {
                if (!progress.spendLinks(links))
                    return false;
                m_groupLinks += links;
                links = 0;
            }
        }
        return true;
    }

    // The best pairing within one group, replacing the pairs its nodes held: the largest number of
    // pairs, and among those the least total distance.
    //
    // Distances are whole numbers of a fixed fraction of a pixel (2^-32 where the group's size
    // allows), so that the sums are exact and the search below cannot be led astray by rounding.
    // The side with fewer markers gives the pairs ("rows"), the other takes them ("columns"); every
    // row marker also has a way out of its own at a cost M above any sum of distances the group can
    // have ("unpaired"), so that a pairing that leaves fewer markers unpaired always costs less and
    // every row marker ends somewhere. That is an assignment problem, solved the Hungarian way:
    // potentials u (rows) and v (columns) with c - u - v >= 0 on every link, 0 on the links that
    // carry pairs, and v = 0 on every column that can still take one. It starts with each row's
    // potential at its nearest distance and the links at that distance paired greedily (most
    // markers, dense ones as well, are paired there), then each row marker left is placed by
    // Dijkstra's search over the reduced costs to the nearest column that can still take it or to
    // some row's way out. Only the vertices that search settles change potentials, so a search
    // costs as much as the neighbourhood it visits.
    void matchGroup(const std::vector<int> &group, ComparisonProgress &progress)
    {
        std::array<std::vector<int>, 2> members;
        std::array<std::int64_t, 2> totals{0, 0};
        for (int id : group) {
            std::vector<int> unused;
            if (!node(id)->flows.empty())
                releaseFlows(sideOf(id), indexOf(id), unused);
            members[size_t(sideOf(id))].push_back(id);
            totals[size_t(sideOf(id))] += node(id)->count;
        }
        if (members[0].empty() || members[1].empty())
            return;
        const int rowSide = totals[ReferenceSide] <= totals[WindowSide] ? ReferenceSide : WindowSide;
        const int columnSide = 1 - rowSide;
        const std::vector<int> &rows = members[size_t(rowSide)];
        const std::vector<int> &columns = members[size_t(columnSide)];
        for (size_t i = 0; i < rows.size(); ++i)
            localOf(rows[i]) = int(i);
        for (size_t j = 0; j < columns.size(); ++j)
            localOf(columns[j]) = int(j);
        const int nr = int(rows.size());
        const int nc = int(columns.size());

        // The unit of distance: as fine as the largest cost M (pairs times the radius) allows
        // within 2^60, so that no potential, distance or sum leaves 64 bits.
        const std::int64_t pairsAtMost = std::min(totals[0], totals[1]);
        const double radius = std::sqrt(m_radiusSquared);
        const int bits = std::clamp(int(std::floor(59 - std::log2(double(pairsAtMost) + 1) - std::log2(radius + 1))), 0, 32);
        const double unit = std::ldexp(1.0, bits);

        // Links from each row to the columns within the radius.
        std::vector<int> start(size_t(nr) + 1, 0), head;
        std::vector<std::int64_t> cost;
        head.reserve(size_t(m_groupLinks / 2)); // every link was seen from both ends
        cost.reserve(size_t(m_groupLinks / 2));
        std::int64_t largest = 0;
        for (int i = 0; i < nr; ++i) {
            const Node *n = node(rows[size_t(i)]);
            forEachNear(columnSide, n->x, n->y, [&](int index, double distance) {
                head.push_back(localOf(idOf(columnSide, index)));
                const std::int64_t c = std::llround(distance * unit);
                cost.push_back(c);
                largest = std::max(largest, c);
            });
            start[size_t(i) + 1] = int(head.size());
            if ((i & 255) == 255)
                progress.check();
        }
        const std::int64_t unpairedCost = pairsAtMost * largest + 1;

        std::vector<std::int64_t> u(static_cast<size_t>(nr)), v(static_cast<size_t>(nc), 0);
        std::vector<int> supply(static_cast<size_t>(nr)), capacity(static_cast<size_t>(nc));
        for (int i = 0; i < nr; ++i)
            supply[size_t(i)] = node(rows[size_t(i)])->count;
        for (int j = 0; j < nc; ++j)
            capacity[size_t(j)] = node(columns[size_t(j)])->count;

        // The pairs made so far: per column a list of (row, amount), most of them of one entry.
        struct Carried {
            int row;
            int amount;
            int next;
        };
        std::vector<Carried> carried;
        std::vector<int> freeCarried;
        std::vector<int> firstCarried(size_t(nc), -1);
        const auto carry = [&](int i, int j, int amount) {
            for (int k = firstCarried[size_t(j)]; k >= 0; k = carried[size_t(k)].next)
                if (carried[size_t(k)].row == i) {
                    carried[size_t(k)].amount += amount;
                    return;
                }
            int k;
            if (!freeCarried.empty()) {
                k = freeCarried.back();
                freeCarried.pop_back();
                carried[size_t(k)] = {i, amount, firstCarried[size_t(j)]};
            } else {
                k = int(carried.size());
                carried.push_back({i, amount, firstCarried[size_t(j)]});
            }
            firstCarried[size_t(j)] = k;
            capacity[size_t(j)] -= amount;
        };
        const auto uncarry = [&](int i, int j, int amount) {
            for (int *link = &firstCarried[size_t(j)]; *link >= 0; link = &carried[size_t(*link)].next) {
                Carried &k = carried[size_t(*link)];
                if (k.row != i)
                    continue;
                k.amount -= amount;
                if (k.amount == 0) {
                    freeCarried.push_back(*link);
                    *link = k.next;
                }
                break;
            }
            capacity[size_t(j)] += amount;
        };

        // Each row's potential at its nearest distance; the links at it paired while the columns
        // can take them.
        for (int i = 0; i < nr; ++i) {
            std::int64_t nearest = unpairedCost;
            for (int e = start[size_t(i)]; e < start[size_t(i) + 1]; ++e)
                nearest = std::min(nearest, cost[size_t(e)]);
            u[size_t(i)] = nearest;
            for (int e = start[size_t(i)]; e < start[size_t(i) + 1] && supply[size_t(i)] > 0; ++e) {
                const int j = head[size_t(e)];
                if (cost[size_t(e)] != nearest || capacity[size_t(j)] == 0)
                    continue;
                const int amount = std::min(supply[size_t(i)], capacity[size_t(j)]);
                carry(i, j, amount);
                supply[size_t(i)] -= amount;
            }
        }

        // Vertex v < nr is row v, nr + j column j, nr + nc + i the way out of row i.
        constexpr std::int64_t Infinite = std::numeric_limits<std::int64_t>::max();
        const int vertices = nr + nc + nr;
        std::vector<std::int64_t> dist(size_t(vertices), Infinite);
        std::vector<int> via(size_t(vertices), -1);
        std::vector<char> settledFlag(size_t(vertices), 0);
        std::vector<int> touched, settled;
        using Entry = std::pair<std::int64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        const auto reach = [&](int w, std::int64_t d, int from) {
            if (d < dist[size_t(w)]) {
                if (dist[size_t(w)] == Infinite)
                    touched.push_back(w);
                dist[size_t(w)] = d;
                via[size_t(w)] = from;
                queue.emplace(d, w);
            }
        };

        int searches = 0;
        for (int source = 0; source < nr; ++source) {
            while (supply[size_t(source)] > 0) {
                if ((++searches & 63) == 0)
                    progress.within(source, nr);
                reach(source, 0, -1);
                int end = -1;
                std::int64_t endDistance = 0;
                while (!queue.empty()) {
                    const auto [d, w] = queue.top();
                    queue.pop();
                    if (settledFlag[size_t(w)] || d > dist[size_t(w)])
                        continue;
                    if (w >= nr + nc || (w >= nr && capacity[size_t(w - nr)] > 0)) {
                        end = w;
                        endDistance = d;
                        break;
                    }
                    settledFlag[size_t(w)] = 1;
                    settled.push_back(w);
                    if (w < nr) {
                        for (int e = start[size_t(w)]; e < start[size_t(w) + 1]; ++e) {
                            const int j = head[size_t(e)];
                            reach(nr + j, d + cost[size_t(e)] - u[size_t(w)] - v[size_t(j)], w);
                        }
                        reach(nr + nc + w, d + unpairedCost - u[size_t(w)], w);
                    } else {
                        // Back along a pair to its row, at no reduced cost.
                        for (int k = firstCarried[size_t(w - nr)]; k >= 0; k = carried[size_t(k)].next)
                            reach(carried[size_t(k)].row, d, w);
                    }
                }
                while (!queue.empty())
                    queue.pop();

                for (int w : settled) {
                    if (w < nr)
                        u[size_t(w)] += endDistance - dist[size_t(w)];
                    else
                        v[size_t(w - nr)] -= endDistance - dist[size_t(w)];
                }
                // The amount is what the source has left, what the end can take and what the pairs
                // the path undoes carry.
                int amount = supply[size_t(source)];
                if (end < nr + nc)
                    amount = std::min(amount, capacity[size_t(end - nr)]);
                for (int w = end; w != source;) {
                    const int from = via[size_t(w)];
                    if (w < nr) {
                        for (int k = firstCarried[size_t(from - nr)]; k >= 0; k = carried[size_t(k)].next)
                            if (carried[size_t(k)].row == w)
                                amount = std::min(amount, carried[size_t(k)].amount);
                    }
                    w = from;
                }
                for (int w = end; w != source;) {
                    const int from = via[size_t(w)];
                    if (w < nr)
                        uncarry(w, from - nr, amount);
                    else if (w < nr + nc)
                        carry(from, w - nr, amount);
                    w = from;
                }
                supply[size_t(source)] -= amount;

                for (int w : touched) {
                    dist[size_t(w)] = Infinite;
                    settledFlag[size_t(w)] = 0;
                }
                touched.clear();
                settled.clear();
            }
        }

        for (int j = 0; j < nc; ++j) {
            for (int k = firstCarried[size_t(j)]; k >= 0; k = carried[size_t(k)].next) {
                const int amount = carried[size_t(k)].amount;
                const int i = carried[size_t(k)].row;
                Node *r = node(rows[size_t(i)]);
                Node *c = node(columns[size_t(j)]);
                r->flows.push_back({indexOf(columns[size_t(j)]), amount});
                c->flows.push_back({indexOf(rows[size_t(i)]), amount});
                r->matched += amount;
                c->matched += amount;
                m_matched += amount;
            }
        }
    }

    double m_radiusSquared;
    std::int64_t m_cellSize;
    std::array<Side, 2> m_sides;
    unsigned m_stamp = 0;
    int m_matched = 0;
    std::int64_t m_groupLinks = 0; // of the group collected last
};

CountComparison::CountComparison(std::vector<MarkerCentre> reference, double radius)
    : m_reference(std::move(reference)), m_radius(limitedRadius(radius))
{
    setRadius(m_radius);
}

CountComparison::~CountComparison() = default;

double CountComparison::radius() const { return m_radius; }

const std::vector<MarkerCentre> &CountComparison::reference() const { return m_reference; }

const AgreementCounts &CountComparison::counts(MarkerClass c) const { return m_counts[size_t(classIndex(c))]; }

AgreementCounts CountComparison::total() const
{
    AgreementCounts sum;
    for (const AgreementCounts &c : m_counts)
        sum += c;
    return sum;
}

void CountComparison::setRadius(double radius, const ComparisonControl *control)
{
    m_radius = limitedRadius(radius);
    m_complete = true;
    for (auto &matching : m_classes)
        matching = std::make_unique<ClassMatching>(m_radius);
    for (const MarkerCentre &m : m_reference)
        m_classes[size_t(classIndex(m.cls))]->add(ReferenceSide, QPoint(m.x, m.y));
    for (const MarkerCentre &m : m_window)
        m_classes[size_t(classIndex(m.cls))]->add(WindowSide, QPoint(m.x, m.y));
    std::int64_t nodes = 0;
    for (const auto &matching : m_classes)
        nodes += matching->nodeCount();
    ComparisonProgress progress(control, nodes);
    for (int c = 0; c < MarkerClassCount; ++c) {
        if (!progress.stopped())
            m_classes[size_t(c)]->matchAll(progress);
        m_counts[size_t(c)] = {m_classes[size_t(c)]->total(WindowSide), m_classes[size_t(c)]->total(ReferenceSide),
                               m_classes[size_t(c)]->matched()};
    }
    if (progress.stopped())
        m_complete = false;
}

QRect CountComparison::setWindowMarkers(const std::vector<MarkerCentre> &window, const ComparisonControl *control)
{
    const auto same = [](const MarkerCentre &a, const MarkerCentre &b) {
        return a.cls == b.cls && a.x == b.x && a.y == b.y;
    };
    // An edit changes one stretch of the list (one marker added, removed, moved or reclassed, or a
    // run of them); what lies before and after it is the same.
    const size_t common = std::min(m_window.size(), window.size());
    size_t before = 0;
    while (before < common && same(m_window[before], window[before]))
        ++before;
    size_t after = 0;
    while (after < common - before
           && same(m_window[m_window.size() - 1 - after], window[window.size() - 1 - after]))
        ++after;

    // What left and what came, per class and point, the two cancelled against each other.
    std::array<std::unordered_map<std::uint64_t, int>, MarkerClassCount> change;
    for (size_t k = before; k < m_window.size() - after; ++k)
        --change[size_t(classIndex(m_window[k].cls))][pointKey(m_window[k].x, m_window[k].y)];
    for (size_t k = before; k < window.size() - after; ++k)
        ++change[size_t(classIndex(window[k].cls))][pointKey(window[k].x, window[k].y)];
    m_window = window;

    std::int64_t nodes = 0;
    for (const auto &matching : m_classes)
        nodes += matching->nodeCount();
    ComparisonProgress progress(control, nodes);
    QRect area;
    for (int c = 0; c < MarkerClassCount; ++c) {
        ClassMatching &matching = *m_classes[size_t(c)];
        std::vector<int> seeds;
        for (const auto &[key, n] : change[size_t(c)]) {
            const QPoint p(std::int32_t(std::uint32_t(key >> 32)), std::int32_t(std::uint32_t(key)));
            if (n != 0)
                area |= QRect(p, p);
            for (int k = n; k < 0; ++k)
                matching.remove(WindowSide, p, seeds);
            for (int k = 0; k < n; ++k)
                seeds.push_back(matching.add(WindowSide, p));
        }
        // Past the limit, the markers are still taken in or let go of (what the picture shows stays
        // true to them), but matched no more.
        if (!seeds.empty() && !progress.stopped())
            area |= matching.rematch(seeds, progress);
        m_counts[size_t(c)] = {matching.total(WindowSide), matching.total(ReferenceSide), matching.matched()};
    }
    if (progress.stopped())
        m_complete = false;
    return area;
}

void CountComparison::forEachPair(const std::function<void(MarkerClass, QPoint, QPoint, int)> &fn) const
{
    for (MarkerClass c : AllMarkerClasses) {
        const ClassMatching &matching = *m_classes[size_t(classIndex(c))];
        matching.forEachNode(ReferenceSide, [&](const ClassMatching::Node &r) {
            for (const ClassMatching::Flow &f : r.flows) {
                const ClassMatching::Node &w = matching.windowNode(f.node);
                fn(c, QPoint(r.x, r.y), QPoint(w.x, w.y), f.amount);
            }
        });
    }
}

void CountComparison::forEachMissed(const std::function<void(MarkerClass, QPoint, int)> &fn) const
{
    for (MarkerClass c : AllMarkerClasses)
        m_classes[size_t(classIndex(c))]->forEachNode(ReferenceSide, [&](const ClassMatching::Node &n) {
            if (n.count > n.matched)
                fn(c, QPoint(n.x, n.y), n.count - n.matched);
        });
}

void CountComparison::forEachExtra(const std::function<void(MarkerClass, QPoint, int)> &fn) const
{
    for (MarkerClass c : AllMarkerClasses)
        m_classes[size_t(classIndex(c))]->forEachNode(WindowSide, [&](const ClassMatching::Node &n) {
            if (n.count > n.matched)
                fn(c, QPoint(n.x, n.y), n.count - n.matched);
        });
}

CountComparisonResult CountComparison::result() const
{
    CountComparisonResult out;
    out.radius = m_radius;
    out.classes = m_counts;
    // The markers at each point of each class, in index order; pairs take them from the front.
    using Queues = std::unordered_map<std::uint64_t, std::pair<std::vector<int>, size_t>>;
    std::array<Queues, MarkerClassCount> references, windows;
    for (size_t k = 0; k < m_reference.size(); ++k)
        references[size_t(classIndex(m_reference[k].cls))][pointKey(m_reference[k].x, m_reference[k].y)].first.push_back(int(k));
    for (size_t k = 0; k < m_window.size(); ++k)
        windows[size_t(classIndex(m_window[k].cls))][pointKey(m_window[k].x, m_window[k].y)].first.push_back(int(k));
    forEachPair([&](MarkerClass c, QPoint r, QPoint w, int n) {
        auto &rq = references[size_t(classIndex(c))][pointKey(r.x(), r.y())];
        auto &wq = windows[size_t(classIndex(c))][pointKey(w.x(), w.y())];
        const double distance = std::hypot(double(r.x()) - w.x(), double(r.y()) - w.y());
        for (int k = 0; k < n; ++k)
            out.pairs.push_back({rq.first[rq.second++], wq.first[wq.second++], distance});
    });
    for (const Queues &queues : references)
        for (const auto &[key, q] : queues)
            out.missed.insert(out.missed.end(), q.first.begin() + std::ptrdiff_t(q.second), q.first.end());
    for (const Queues &queues : windows)
        for (const auto &[key, q] : queues)
            out.extra.insert(out.extra.end(), q.first.begin() + std::ptrdiff_t(q.second), q.first.end());
    std::sort(out.pairs.begin(), out.pairs.end(), [](const MatchedPair &a, const MatchedPair &b) {
        return a.reference < b.reference;
    });
    std::sort(out.missed.begin(), out.missed.end());
    std::sort(out.extra.begin(), out.extra.end());
    return out;
}

CountComparisonResult compareCounts(const std::vector<MarkerCentre> &reference,
                                    const std::vector<MarkerCentre> &window, double radius,
                                    const ComparisonControl *control)
{
    CountComparison comparison(reference, radius);
    comparison.setWindowMarkers(window, control);
    return comparison.result();
}

} // namespace spotra
