#pragma once

#include "analysis/region_tally.h"
#include "model/regions.h"

#include <QObject>
#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

namespace spotra {

class PictureView;
class Workspace;

// Draws the regions over the picture at every zoom, with their names, in two tones that show on
// dark and bright pictures; with the region under way and the chosen region's corners. It is a
// child laid over the picture view that takes no pointer input, so it never changes what the view
// does, and it paints only the regions that reach the part of the screen repainted.
class RegionOverlay : public QWidget {
    Q_OBJECT
public:
    RegionOverlay(Workspace &ws, PictureView &view);

    // The outline under way (in picture pixels), shown open (a polygon being clicked) or closed.
    void setDraft(const std::vector<QPointF> &corners, bool closed);
    // The region shown chosen, with its corners, or none; a region shown in place of the
    // workspace's while it is being moved or reshaped.
    void setChosen(std::optional<int> index);
    void setPreview(std::optional<int> index, const Region &region);
    // Whether the grid's cells show their counts.
    void setCellCountsShown(bool shown);
    bool cellCountsShown() const { return m_cellCounts; }

    // Where a picture point is drawn in the view (widget coordinates) and back.
    QPointF toWidget(QPointF picture) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintCellCounts(QPainter &painter, const QRectF &exposed);

    Workspace &m_ws;
    PictureView &m_view;
    std::vector<QPointF> m_draft;
    bool m_draftClosed = false;
    std::optional<int> m_chosen;
    std::optional<int> m_previewIndex;
    Region m_preview;
    bool m_cellCounts = false;
    // Kept between paints: each region's bounds (picture pixels), and the cells' counts.
    std::vector<QRectF> m_bounds;
    bool m_boundsStale = true;
    GridTally m_grid;
    bool m_gridStale = true;
};

// The region tools: while one is chosen, the left button on the picture draws regions instead of
// placing markers (a rectangle or an ellipse by a drag from corner to corner, a polygon by clicks
// at its corners closed by a double click or Enter, a freehand outline by a drag), chooses a
// region by a press on its outline, moves it by dragging the outline and reshapes it by dragging
// one of its corners; Backspace takes back the polygon's last corner, Esc drops the region under
// way or, with none, goes back to the markers; Delete removes the chosen region. Every change is
// one step of the workspace's history. With no region tool chosen the tool lets every event pass.
class RegionTool : public QObject {
    Q_OBJECT
public:
    enum class Kind { Markers, Rectangle, Ellipse, Polygon, Freehand };

    // keys: the widget that has the keyboard focus while the picture is worked on.
    RegionTool(Workspace &ws, PictureView &view, QWidget &keys);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    RegionOverlay &overlay() const { return *m_overlay; }
    std::optional<int> chosen() const { return m_chosen; }
    void choose(std::optional<int> index);
    // Removes the chosen region (one step).
    void removeChosen();

signals:
    void kindChanged(Kind kind);
    void chosenChanged(std::optional<int> index);
    // Why a region could not be made, for the hint panel.
    void refused(const QString &why);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mouse(QEvent *event);
    bool key(QKeyEvent *event);
    QPointF pictureAt(QPointF widget) const;
    // The region whose outline passes within a few screen pixels of the point, the topmost first.
    std::optional<int> regionOnOutline(QPointF picture) const;
    std::optional<int> cornerNear(int region, QPointF picture) const;
    void finishDraft();
    void dropDraft();
    void showDraft();

    Workspace &m_ws;
    PictureView &m_view;
    QWidget &m_keys;
    RegionOverlay *m_overlay;
    Kind m_kind = Kind::Markers;
    std::optional<int> m_chosen;

    enum class Drag { None, Drawing, Moving, Corner };
    Drag m_drag = Drag::None;
    std::vector<QPointF> m_draft; // a polygon's corners so far, its last one following the pointer
    QPointF m_pressedAt;
    int m_corner = 0;
    Region m_before;
    Region m_changed;
};

} // namespace spotra
