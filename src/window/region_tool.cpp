/*
 * Lets the user draw, pick, move, reshape and delete regions on the picture, and paints them with
 * their names and the grid's cell counts. RegionTool filters the view's mouse events and the key
 * widget's presses before those widgets see them, while RegionOverlay, a transparent child
 * covering the view, does the painting. A gesture gathers corners in m_draft or an altered copy in
 * m_changed and shows it through the overlay; the workspace hears of it only on release, double
 * click or Enter. The workspace's signals then bring the overlay up to date. With Kind::Markers
 * the tool lets events through untouched.
 */
#include "window/region_tool.h"

#include "analysis/region_tally.h"
#include "model/workspace.h"
#include "window/picture_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace spotra {

namespace {

// How near the pointer must come to an outline or a corner, in screen points.
constexpr double Reach = 5;

// Projects p onto the line through a and b and clamps t to the segment, so beyond an end the
// distance is to that end. For a (0, 0), b (10, 0) and p (13, 4), t is 1.3, clamped to 1, and the
// distance from (10, 0) is 5. When a equals b, t is 0, which avoids dividing by zero.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

RegionOverlay::RegionOverlay(Workspace &ws, PictureView &view) : QWidget(&view), m_ws(ws), m_view(view)
{
    setObjectName(QStringLiteral("regionOverlay"));
    // Mouse events fall through to the view, where RegionTool's filter picks them up.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view.rect());
    // A child widget doesn't follow its parent's size by itself; the filter copies each resize of
    // the view.
    view.installEventFilter(this);
    // Changes only mark the caches stale. The rebuild waits for the next paint, so several changes
    // between two paints cost one rebuild.
    const auto regionsChanged = [this] {
        m_boundsStale = true;
        m_gridStale = true;
        update();
    };
    connect(&ws, &Workspace::regionsChanged, this, regionsChanged);
    connect(&ws, &Workspace::pictureChanged, this, regionsChanged);
    const auto countsChanged = [this] {
        // Marked even while the counts are hidden, so switching them on later doesn't show old
        // numbers.
        m_gridStale = true;
        if (m_cellCounts)
            update();
    };
    connect(&ws, &Workspace::markersChanged, this, countsChanged);
    connect(&ws, &Workspace::allMarkersChanged, this, countsChanged);
    connect(&ws, &Workspace::layersChanged, this, countsChanged);
}

bool RegionOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view && event->type() == QEvent::Resize)
        setGeometry(m_view.rect());
    return false;
}

QPointF RegionOverlay::toWidget(QPointF picture) const
{
    // Dividing by the pixel ratio turns device pixels into widget points. The half added below
    // puts a whole coordinate at its pixel's centre: at zoom 4 and ratio 2 the factor is 2, and
    // (10, 10) lands at (21, 21).
    const double factor = m_view.zoom().factor() / m_view.devicePixelRatioF();
    return (picture + QPointF(0.5, 0.5)) * factor;
}

void RegionOverlay::setDraft(const std::vector<QPointF> &corners, bool closed)
{
    m_draft = corners;
    m_draftClosed = closed;
    update();
}

void RegionOverlay::setChosen(std::optional<int> index)
{
    m_chosen = index;
    update();
}

// The preview is painted in place of the region with this index, so a drag can be shown without
// changing the workspace. An empty index ends it.
void RegionOverlay::setPreview(std::optional<int> index, const Region &region)
{
    m_previewIndex = index;
    m_preview = region;
    update();
}

void RegionOverlay::setCellCountsShown(bool shown)
{
    m_cellCounts = shown;
    update();
}

void RegionOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // A name sits above its region and can run past its right edge, so a region up to 200 points
    // left of the repainted part, or 40 below it, may still paint into it.
    const QRectF exposed = QRectF(event->rect()).adjusted(-200, -40, 40, 40);
    if (m_cellCounts && m_ws.gridShown())
        paintCellCounts(painter, QRectF(event->rect()));
    const double factor = m_view.zoom().factor() / m_view.devicePixelRatioF();
    // m_bounds runs parallel to the workspace's regions, one entry for each index, so it is
    // rebuilt whole.
    if (m_boundsStale) {
        m_bounds.clear();
        for (const Region &r : m_ws.regions())
            m_bounds.push_back(RegionOutline(r.corners).bounds());
        m_boundsStale = false;
    }
    // The part of the picture repainted, with room for the names above the regions.
    const QRectF reach(exposed.topLeft() / factor - QPointF(1, 1), exposed.bottomRight() / factor + QPointF(1, 1));
    const auto outline = [&](const std::vector<QPointF> &corners, bool closed) {
        QPolygonF shown;
        shown.reserve(qsizetype(corners.size()));
        for (const QPointF &p : corners)
            shown << (p + QPointF(0.5, 0.5)) * factor;
        // The points are returned even when nothing is painted, because the caller places the name
        // and the corner handles by them.
        if (!shown.boundingRect().adjusted(-2, -2, 2, 2).intersects(exposed))
            return shown;
        // Black under white: one of the two shows on any picture.
        for (const auto &[colour, width] : {std::pair{QColor(0, 0, 0), 3.0}, std::pair{QColor(255, 255, 255), 1.0}}) {
            painter.setPen(QPen(colour, width));
            if (closed)
                painter.drawPolygon(shown);
            else
                painter.drawPolyline(shown);
        }
        return shown;
    };
    const std::vector<Region> &regions = m_ws.regions();
    painter.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < regions.size(); ++i) {
        const Region &r = m_previewIndex == int(i) ? m_preview : regions[i];
        // A region being dragged skips this test: its cached bounds are those from before the drag
        // and could hide it at its new place.
        if (m_previewIndex != int(i) && i < m_bounds.size() && !m_bounds[i].adjusted(-1, -1, 1, 1).intersects(reach))
            continue;
        const QPolygonF shown = outline(r.corners, true);
        if (shown.isEmpty())
            continue;
        const QRectF box = shown.boundingRect();
        if (box.adjusted(-2, -40, 200, 2).intersects(exposed)) {
            // The name above the region's top left, white on a dark plate so it reads on any ground.
            const QFontMetrics metrics(font());
            const QRectF plate(box.left(), box.top() - metrics.height() - 2, metrics.horizontalAdvance(r.name) + 6,
                               metrics.height());
            painter.fillRect(plate, QColor(0, 0, 0, 170));
            painter.setPen(QColor(255, 255, 255));
            painter.drawText(plate, Qt::AlignCenter, r.name);
        }
        // Same limit as in cornerNear(): a region with more than 256 corners shows no handles and
        // offers none to grab.
        if (m_chosen == int(i) && r.corners.size() <= 256) {
            painter.setPen(QPen(QColor(0, 0, 0), 1));
            painter.setBrush(QColor(255, 255, 0));
            for (const QPointF &p : shown)
                painter.drawRect(QRectF(p - QPointF(3, 3), QSizeF(6, 6)));
            // The handles left a yellow brush, which would fill the next region's polygon.
            painter.setBrush(Qt::NoBrush);
        }
    }
    if (!m_draft.empty())
        outline(m_draft, m_draftClosed);
}

void RegionOverlay::paintCellCounts(QPainter &painter, const QRectF &exposed)
{
    const std::int32_t s = m_ws.gridSpacing();
    const double side = s * m_view.zoom().factor() / m_view.devicePixelRatioF();
    const QFontMetrics metrics(font());
    // A count shows only where its cell has room for it.
    if (side < metrics.height() + 2)
        return;
    // Comparing the spacing as well catches a new grid size without a signal for it. Cells too
    // small for text return above, so no tally is made for them and the stale mark stays.
    if (m_gridStale || m_grid.spacing() != s) {
        m_grid = GridTally(m_ws.pictureSize(), s, m_ws.store().centres());
        m_gridStale = false;
    }
    const GridTally &grid = m_grid;
    if (!grid.isCounted())
        return;
    const double factor = m_view.zoom().factor() / m_view.devicePixelRatioF();
    // Visits the cells near the repainted part, with one spare on each side. With cells 50 wide
    // and a part from 120 to 260, int(2.4) - 1 and int(5.2) + 1 give columns 1 to 6, then cut to
    // the grid.
    const int firstColumn = std::max(0, int(exposed.left() / side) - 1), lastColumn = std::min(grid.columns() - 1, int(exposed.right() / side) + 1);
    const int firstRow = std::max(0, int(exposed.top() / side) - 1), lastRow = std::min(grid.rows() - 1, int(exposed.bottom() / side) + 1);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QString text = QString::number(totalOf(grid.counts(row, column)));
            const QRect cell = grid.cell(row, column);
            // Tested again for each cell, since a count with more digits needs more width than the
            // height test above allows for.
            if (metrics.horizontalAdvance(text) + 4 > cell.width() * factor || metrics.height() + 2 > cell.height() * factor)
                continue;
            // Yellow on a dark plate: legible on any picture.
            const QRectF plate(cell.left() * factor + 1, cell.top() * factor + 1, metrics.horizontalAdvance(text) + 4,
                               metrics.height());
            painter.fillRect(plate, QColor(0, 0, 0, 170));
            painter.setPen(QColor(255, 255, 0));
            painter.drawText(plate, Qt::AlignCenter, text);
        }
}

RegionTool::RegionTool(Workspace &ws, PictureView &view, QWidget &keys)
    : QObject(&view), m_ws(ws), m_view(view), m_keys(keys), m_overlay(new RegionOverlay(ws, view))
{
    // Qt runs the filter installed last first, so this one comes before the overlay's. It must
    // return false for resizes, or the overlay would miss them.
    view.installEventFilter(this);
    keys.installEventFilter(this);
    // The choice is an index, so it is dropped when the list becomes too short for it: index 2
    // goes once two regions are left.
    connect(&ws, &Workspace::regionsChanged, this, [this] {
        if (m_chosen && size_t(*m_chosen) >= m_ws.regions().size())
            choose(std::nullopt);
    });
    connect(&ws, &Workspace::pictureChanged, this, [this] {
        dropDraft();
        choose(std::nullopt);
    });
}

void RegionTool::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    dropDraft();
    m_kind = kind;
    // Changing from one drawing kind to another keeps the chosen region.
    if (kind == Kind::Markers)
        choose(std::nullopt);
    m_view.setCursor(kind == Kind::Markers ? Qt::ArrowCursor : Qt::CrossCursor);
    emit kindChanged(kind);
}

void RegionTool::choose(std::optional<int> index)
{
    // Stops here when nothing changes, so chosenChanged tells of real changes only.
    if (index == m_chosen)
        return;
    m_chosen = index;
    m_overlay->setChosen(index);
    emit chosenChanged(index);
}

void RegionTool::removeChosen()
{
    if (!m_chosen)
        return;
    // The index is copied and the choice dropped before the removal; otherwise the same index
    // could afterwards stand for the region that followed.
    const int index = *m_chosen;
    choose(std::nullopt);
    m_ws.removeRegion(index);
}

QPointF RegionTool::pictureAt(QPointF widget) const
{
    return QPointF(m_view.zoom().toPicture(m_view.toDevice(widget)));
}

std::optional<int> RegionTool::regionOnOutline(QPointF p) const
{
    // Turns widget points into picture pixels, so an outline is equally easy to hit at any zoom:
    // at ratio 2 and zoom 4, 5 * 2 / 4 gives 2.5 pixels.
    const double reach = Reach * m_view.devicePixelRatioF() / m_view.zoom().factor();
    const std::vector<Region> &regions = m_ws.regions();
    // Backwards, because later regions are painted over earlier ones and the topmost should win.
    // Only outlines count: a press inside a region, away from its edges, starts a new drawing.
    for (size_t i = regions.size(); i > 0; --i) {
        const std::vector<QPointF> &c = regions[i - 1].corners;
        for (size_t k = 0; k < c.size(); ++k)
            if (distanceToSegment(p, c[k], c[(k + 1) % c.size()]) <= reach)
                return int(i - 1);
    }
    return std::nullopt;
}

// region must be a valid index; it isn't checked here. The first corner within reach is returned,
// which need not be the nearest.
std::optional<int> RegionTool::cornerNear(int region, QPointF p) const
{
    const double reach = Reach * m_view.devicePixelRatioF() / m_view.zoom().factor();
    const std::vector<QPointF> &c = m_ws.regions()[size_t(region)].corners;
    if (c.size() > 256)
        return std::nullopt;
    for (size_t k = 0; k < c.size(); ++k)
        if (std::hypot(p.x() - c[k].x(), p.y() - c[k].y()) <= reach)
            return int(k);
    return std::nullopt;
}

bool RegionTool::eventFilter(QObject *watched, QEvent *event)
{
    if (m_kind == Kind::Markers)
        return false;
    if (watched == &m_view) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return mouse(event);
        default:
            return false;
        }
    }
    if (watched == &m_keys && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ours = k->modifiers() == Qt::NoModifier &&
                          (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace ||
                           k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter);
        if (!ours)
            return false;
        // Accepting the override makes Qt deliver the key as an ordinary press, which comes back
        // here, instead of triggering a shortcut bound to it.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return key(k);
    }
    return false;
}

bool RegionTool::mouse(QEvent *event)
{
    auto *m = static_cast<QMouseEvent *>(event);
    const QPointF p = pictureAt(PictureView::exactPosition(*m));
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (m->button() != Qt::LeftButton)
            return false;
        emit m_view.focusWanted();
        // An open polygon takes the press before any region can. The last entry follows the
        // pointer: a press at b turns [a, pointer] into [a, b, b], fixing b and leaving a new last
        // entry to move.
        if (m_kind == Kind::Polygon && !m_draft.empty()) {
            m_draft.back() = p;
            m_draft.push_back(p);
            showDraft();
            return true;
        }
        // Corners are tried before outlines, since a corner also lies on its outline and would
        // otherwise always start a move.
        if (m_chosen) {
            if (const std::optional<int> corner = cornerNear(*m_chosen, p)) {
                m_drag = Drag::Corner;
                m_corner = *corner;
                m_before = m_changed = m_ws.regions()[size_t(*m_chosen)];
                m_pressedAt = p;
                return true;
            }
        }
        if (const std::optional<int> hit = regionOnOutline(p)) {
            choose(hit);
            m_drag = Drag::Moving;
            m_before = m_changed = m_ws.regions()[size_t(*hit)];
            m_pressedAt = p;
            return true;
        }
        choose(std::nullopt);
        m_drag = Drag::Drawing;
        m_pressedAt = p;
        // Two entries from the start: the fixed first point and the one that follows the pointer.
        m_draft = {p, p};
        showDraft();
        return true;
    }
    case QEvent::MouseMove:
        if (m_drag == Drag::Moving || m_drag == Drag::Corner) {
            // Measured from the press and applied to the untouched copy, so steps don't add up:
            // pressed at (10, 10), a pointer at (13, 12) and then (15, 10) leaves a shift of (5,
            // 0).
            const QPointF by = p - m_pressedAt;
            m_changed = m_before;
            if (m_drag == Drag::Moving)
                for (QPointF &c : m_changed.corners)
                    c += by;
            else
                m_changed.corners[size_t(m_corner)] += by;
            m_overlay->setPreview(m_chosen, m_changed);
            return true;
        }
        if (m_kind == Kind::Polygon && !m_draft.empty()) {
            m_draft.back() = p;
            showDraft();
            return true;
        }
        if (m_drag == Drag::Drawing) {
            if (m_kind == Kind::Freehand) {
                // Freehand keeps the whole path, leaving out a point equal to the one before; the
                // other shapes just move their last point.
                if (m_draft.back() != p)
                    m_draft.push_back(p);
            } else {
                m_draft.back() = p;
            }
            showDraft();
            return true;
        }
        // Moves with the left button held are kept from the view even when they change nothing
        // here; other moves pass on to it.
        return (m->buttons() & Qt::LeftButton) != 0;
    case QEvent::MouseButtonRelease: {
        if (m->button() != Qt::LeftButton)
            return false;
        const Drag drag = std::exchange(m_drag, Drag::None);
        if (drag == Drag::Moving || drag == Drag::Corner) {
            // The preview ends whether or not the change is accepted. After a refusal the region
            // shows as before, because the drag altered only the copy.
            m_overlay->setPreview(std::nullopt, {});
            if (const std::optional<QString> why = outlineRefusal(m_changed.corners)) {
                emit refused(*why);
                return true;
            }
            m_ws.changeRegion(*m_chosen, m_changed, drag == Drag::Moving ? RegionChange::Moved : RegionChange::Reshaped);
            return true;
        }
        // A polygon outlives the release, since its corners come from separate clicks; the other
        // kinds are complete now.
        if (drag == Drag::Drawing && m_kind != Kind::Polygon)
            finishDraft();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        if (m->button() != Qt::LeftButton)
            return false;
        // A press at c has left [a, b, c, c]; dropping the last entry gives the corners [a, b, c].
        if (m_kind == Kind::Polygon && !m_draft.empty()) {
            // The double click's first press put a corner where the second would.
            m_draft.pop_back();
            finishDraft();
        }
        return true;
    default:
        return false;
    }
}

bool RegionTool::key(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // The first Escape gives up a draft; with none, it leaves drawing for the marker kind.
        if (!m_draft.empty())
            dropDraft();
        else
            setKind(Kind::Markers);
        return true;
    case Qt::Key_Backspace:
        // Removes the corner placed last and keeps the entry following the pointer: [a, b,
        // pointer] becomes [a, pointer]. Once only the pointer's entry would be left, the draft is
        // over.
        if (m_kind == Kind::Polygon && m_draft.size() > 1) {
            m_draft.erase(m_draft.end() - 2);
            if (m_draft.size() == 1)
                m_draft.clear();
            showDraft();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_kind == Kind::Polygon && !m_draft.empty()) {
            m_draft.pop_back(); // the corner following the pointer
            finishDraft();
        }
        return true;
    case Qt::Key_Delete:
        removeChosen();
        return true;
    default:
        return false;
    }
}

// Rectangle and ellipse are built from the draft's first and last points, so m_draft must not be
// empty for them. Polygon and freehand drafts are shown open, as they are closed only when
// finished.
void RegionTool::showDraft()
{
    std::vector<QPointF> shown;
    switch (m_kind) {
    case Kind::Rectangle: shown = rectangleCorners(m_draft.front(), m_draft.back()); break;
    case Kind::Ellipse: shown = ellipseCorners(QRectF(m_draft.front(), m_draft.back())); break;
    default: shown = m_draft; break;
    }
    m_overlay->setDraft(shown, m_kind == Kind::Rectangle || m_kind == Kind::Ellipse);
}

void RegionTool::finishDraft()
{
    if (m_draft.empty())
        return;
    Region region;
    switch (m_kind) {
    case Kind::Rectangle:
        region.shape = RegionShape::Rectangle;
        region.corners = rectangleCorners(m_draft.front(), m_draft.back());
        break;
    case Kind::Ellipse:
        region.shape = RegionShape::Ellipse;
        region.corners = ellipseCorners(QRectF(m_draft.front(), m_draft.back()));
        // Normalized first, because a drag up or left gives a negative size, which isEmpty() would
        // also report as empty. A draft with no width or no height makes corners coincide, so
        // repeats are removed before the outline is judged.
        if (QRectF(m_draft.front(), m_draft.back()).normalized().isEmpty())
            region.corners = withoutRepeatedCorners(region.corners);
        break;
    case Kind::Polygon:
        region.shape = RegionShape::Polygon;
        region.corners = withoutRepeatedCorners(m_draft);
        break;
    case Kind::Freehand:
        region.shape = RegionShape::Freehand;
        region.corners = withoutRepeatedCorners(m_draft);
        break;
    case Kind::Markers: return;
    }
    // The corners are already copied into region. Clearing the draft before the signals below
    // means their receivers don't meet a finished draft still showing.
    dropDraft();
    if (const std::optional<QString> why = outlineRefusal(region.corners)) {
        emit refused(why->isEmpty() ? QString() : *why);
        return;
    }
    // The first free "Region n".
    int n = int(m_ws.regions().size()) + 1;
    const auto taken = [&](const QString &name) {
        return std::any_of(m_ws.regions().begin(), m_ws.regions().end(), [&](const Region &r) { return r.name == name; });
    };
    // Counting starts above the number of regions, so a gap isn't refilled: with numbers 1 and 3
    // left, it starts at 3, finds that taken and settles on 4.
    while (taken(defaultRegionName(n)))
        ++n;
    region.name = defaultRegionName(n);
    m_ws.addRegion(std::move(region));
    // Relies on the new region standing last in the list.
    choose(int(m_ws.regions().size()) - 1);
}

void RegionTool::dropDraft()
{
    m_draft.clear();
    // Without this the next mouse move would still count as drawing and read the last point of an
    // empty draft.
    if (m_drag == Drag::Drawing)
        m_drag = Drag::None;
    m_overlay->setDraft({}, false);
}

} // namespace spotra
