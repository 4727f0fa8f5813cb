#include "model/count_comparison.h"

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
    QRect rematch(const std::vector<int> &seeds)
    {
        ++m_stamp;
        QRect area;
        std::vector<int> group;
        for (int seed : seeds) {
            const Node *n = node(seed);
            if (!n->alive || markOf(seed) == m_stamp)
                continue;
            collectGroup(seed, group);
            for (int id : group) {
                const Node *g = node(id);
                area |= QRect(QPoint(g->x, g->y), QPoint(g->x, g->y)); // no arithmetic: a centre may lie at INT_MAX
            }
            matchGroup(group);
        }
        return area;
    }

    // Matches every group.
    void matchAll()
    {
        std::vector<int> seeds;
        for (int side : {ReferenceSide, WindowSide})
            for (size_t i = 0; i < m_sides[side].nodes.size(); ++i)
                if (m_sides[side].nodes[i].alive)
                    seeds.push_back(idOf(side, int(i)));
        rematch(seeds);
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

    // The nodes that reach the seed through links within the radius, marked with the stamp.
    void collectGroup(int seed, std::vector<int> &group)
    {
        group.clear();
        markOf(seed) = m_stamp;
        group.push_back(seed);
        for (size_t k = 0; k < group.size(); ++k) {
            const int id = group[k];
            const Node *n = node(id);
            const int other = 1 - sideOf(id);
            forEachNear(other, n->x, n->y, [&](int index, double) {
                const int neighbour = idOf(other, index);
                if (markOf(neighbour) != m_stamp) {
                    markOf(neighbour) = m_stamp;
                    group.push_back(neighbour);
                }
            });
        }
    }

    // The minimum-cost largest flow over one group, replacing the pairs its nodes held.
    //
    // The smaller side gives the flow ("rows"), the other takes it ("columns"), so that the search
    // for a path, which starts from every row that can still give, starts from few. Each search is
    // Dijkstra over reduced costs from the rows that can still give to a sink behind the columns
    // that can still take; it stops once the sink is reached, and only the vertices it settled get
    // new potentials (all others would move by the same amount, which changes no reduced cost).
    void matchGroup(const std::vector<int> &group)
    {
        std::array<std::vector<int>, 2> members;
        for (int id : group) {
            std::vector<int> unused;
            if (!node(id)->flows.empty())
                releaseFlows(sideOf(id), indexOf(id), unused);
            members[size_t(sideOf(id))].push_back(id);
        }
        if (members[0].empty() || members[1].empty())
            return;
        const int rowSide = members[ReferenceSide].size() <= members[WindowSide].size() ? ReferenceSide : WindowSide;
        const int columnSide = 1 - rowSide;
        const std::vector<int> &rows = members[size_t(rowSide)];
        const std::vector<int> &columns = members[size_t(columnSide)];
        for (size_t i = 0; i < rows.size(); ++i)
            localOf(rows[i]) = int(i);
        for (size_t j = 0; j < columns.size(); ++j)
            localOf(columns[j]) = int(j);

        // Links from each row to the columns within the radius, and into each column.
        const int nr = int(rows.size());
        const int nc = int(columns.size());
        std::vector<int> start(size_t(nr) + 1, 0), head, tail;
        std::vector<double> cost;
        for (int i = 0; i < nr; ++i) {
            const Node *n = node(rows[size_t(i)]);
            forEachNear(columnSide, n->x, n->y, [&](int index, double distance) {
                head.push_back(localOf(idOf(columnSide, index)));
                tail.push_back(i);
                cost.push_back(distance);
            });
            start[size_t(i) + 1] = int(head.size());
        }
        std::vector<int> flow(head.size(), 0);
        std::vector<int> inStart(size_t(nc) + 1, 0), inLink(head.size());
        for (int j : head)
            ++inStart[size_t(j) + 1];
        for (int j = 0; j < nc; ++j)
            inStart[size_t(j) + 1] += inStart[size_t(j)];
        {
            std::vector<int> fill(inStart.begin(), inStart.end() - 1);
            for (size_t e = 0; e < head.size(); ++e)
                inLink[size_t(fill[size_t(head[e])]++)] = int(e);
        }

        std::vector<int> supply, demand;
        supply.reserve(size_t(nr));
        demand.reserve(size_t(nc));
        for (int id : rows)
            supply.push_back(node(id)->count);
        for (int id : columns)
            demand.push_back(node(id)->count);

        // A vertex v < nr is row v, nr + j column j.
        constexpr double Infinite = std::numeric_limits<double>::infinity();
        const int vertices = nr + nc;
        std::vector<double> potential(size_t(vertices), 0), dist(size_t(vertices), Infinite);

        // Markers at one point pair at no cost, which no other pairing can beat: a flow of the
        // least cost for its amount, from which the paths can start with all potentials 0.
        for (int e = 0; e < int(head.size()); ++e) {
            if (cost[size_t(e)] != 0)
                continue;
            const int i = tail[size_t(e)];
            const int j = head[size_t(e)];
            const int amount = std::min(supply[size_t(i)], demand[size_t(j)]);
            flow[size_t(e)] += amount;
            supply[size_t(i)] -= amount;
            demand[size_t(j)] -= amount;
        }

        std::vector<int> via(size_t(vertices), -1);
        std::vector<char> settledFlag(size_t(vertices), 0);
        std::vector<int> touched, settled, givers;
        using Entry = std::pair<double, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        const auto reach = [&](int w, double nd, int e) {
            if (nd < dist[size_t(w)]) {
                if (dist[size_t(w)] == Infinite)
                    touched.push_back(w);
                dist[size_t(w)] = nd;
                via[size_t(w)] = e;
                queue.emplace(nd, w);
            }
        };
        for (int i = 0; i < nr; ++i)
            if (supply[size_t(i)] > 0)
                givers.push_back(i);

        while (!givers.empty()) {
            for (int i : givers)
                reach(i, 0.0, -1);
            double sink = Infinite;
            int end = -1;
            while (!queue.empty() && queue.top().first < sink) {
                const auto [d, v] = queue.top();
                queue.pop();
                if (settledFlag[size_t(v)] || d > dist[size_t(v)])
                    continue;
                settledFlag[size_t(v)] = 1;
                settled.push_back(v);
                if (v >= nr) {
                    const int j = v - nr;
                    if (demand[size_t(j)] > 0 && d + potential[size_t(v)] < sink) {
                        sink = d + potential[size_t(v)];
                        end = j;
                    }
                    // Back along a pair to its row.
                    for (int k = inStart[size_t(j)]; k < inStart[size_t(j) + 1]; ++k) {
                        const int e = inLink[size_t(k)];
                        if (flow[size_t(e)] > 0) {
                            const int i = tail[size_t(e)];
                            reach(i, d + std::max(0.0, -cost[size_t(e)] + potential[size_t(v)] - potential[size_t(i)]), e);
                        }
                    }
                } else {
                    for (int e = start[size_t(v)]; e < start[size_t(v) + 1]; ++e) {
                        const int w = nr + head[size_t(e)];
                        reach(w, d + std::max(0.0, cost[size_t(e)] + potential[size_t(v)] - potential[size_t(w)]), e);
                    }
                }
            }
            while (!queue.empty())
                queue.pop();

            if (end >= 0) {
                for (int v : settled)
                    potential[size_t(v)] += dist[size_t(v)] - sink;
                // The amount is limited by what the ends can give and take and by the pairs the
                // path undoes.
                int amount = demand[size_t(end)];
                int source = -1;
                for (int v = nr + end; source < 0;) {
                    const int e = via[size_t(v)];
                    if (v >= nr) {
                        v = tail[size_t(e)];
                    } else if (e < 0) {
                        source = v;
                        amount = std::min(amount, supply[size_t(v)]);
                    } else {
                        amount = std::min(amount, flow[size_t(e)]);
                        v = nr + head[size_t(e)];
                    }
                }
                for (int v = nr + end; v != source;) {
                    const int e = via[size_t(v)];
                    if (v >= nr) {
                        flow[size_t(e)] += amount;
                        v = tail[size_t(e)];
                    } else {
                        flow[size_t(e)] -= amount;
                        v = nr + head[size_t(e)];
                    }
                }
                supply[size_t(source)] -= amount;
                demand[size_t(end)] -= amount;
            }
            for (int v : touched) {
                dist[size_t(v)] = Infinite;
                settledFlag[size_t(v)] = 0;
            }
            touched.clear();
            settled.clear();
            if (end < 0)
                break;
            givers.erase(std::remove_if(givers.begin(), givers.end(), [&](int i) { return supply[size_t(i)] == 0; }),
                         givers.end());
        }

        for (int i = 0; i < nr; ++i) {
            for (int e = start[size_t(i)]; e < start[size_t(i) + 1]; ++e) {
                const int amount = flow[size_t(e)];
                if (amount == 0)
                    continue;
                Node *r = node(rows[size_t(i)]);
                Node *c = node(columns[size_t(head[size_t(e)])]);
                r->flows.push_back({indexOf(columns[size_t(head[size_t(e)])]), amount});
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

void CountComparison::setRadius(double radius)
{
    m_radius = limitedRadius(radius);
    for (auto &matching : m_classes)
        matching = std::make_unique<ClassMatching>(m_radius);
    for (const MarkerCentre &m : m_reference)
        m_classes[size_t(classIndex(m.cls))]->add(ReferenceSide, QPoint(m.x, m.y));
    for (const MarkerCentre &m : m_window)
        m_classes[size_t(classIndex(m.cls))]->add(WindowSide, QPoint(m.x, m.y));
    for (int c = 0; c < MarkerClassCount; ++c) {
        m_classes[size_t(c)]->matchAll();
        m_counts[size_t(c)] = {m_classes[size_t(c)]->total(WindowSide), m_classes[size_t(c)]->total(ReferenceSide),
                               m_classes[size_t(c)]->matched()};
    }
}

QRect CountComparison::setWindowMarkers(const std::vector<MarkerCentre> &window)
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
        if (!seeds.empty())
            area |= matching.rematch(seeds);
        m_counts[size_t(c)] = {matching.total(WindowSide), matching.total(ReferenceSide), matching.matched()};
    }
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
                                    const std::vector<MarkerCentre> &window, double radius)
{
    CountComparison comparison(reference, radius);
    comparison.setWindowMarkers(window);
    return comparison.result();
}

} // namespace spotra
