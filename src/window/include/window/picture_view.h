#pragma once

#include "model/zoom.h"

#include <QRect>
#include <QRgb>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace spotra {

class CountComparison;
class Workspace;

// Shows the picture layers and the markers and carries out the marking rules:
// - a press on the picture or on a marker asks for the keyboard focus (focusWanted());
// - a left click on the picture places a marker of the current class at the pointer, a right
//   click there removes the last marker; the release counts only after a press on the picture;
// - a marker is dragged with the left button, the point where it was grabbed following the
//   pointer kept inside the picture; a right release on a marker removes it.
// Every change goes through the workspace's edits; a drag is one step, recorded when the left
// button goes up (or by the workspace before anything else changes the markers). The view
// repaints what the workspace reports as changed.
// Pointer events go to the picture or to the marker under the pointer. A left press holds the
// pointer for its target until the left release; other presses hold nothing, so their release
// goes to whatever lies under the pointer then. A failure of a rule is reported by failed().
// At actual size (and one device pixel per point) widget coordinates are image coordinates; at
// any other zoom every position is
// turned into the image coordinates of the picture pixel under it before a rule sees it, and the
// markers are found where they are drawn.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(Workspace &ws, QWidget *parent = nullptr);

    // Whether a press on the picture waits for its release.
    bool picturePressed() const { return m_picturePressed; }

    const Zoom &zoom() const { return m_zoom; }
    // Shows the picture at this zoom; the widget takes its new size at once. A newly opened
    // picture of the size of the one before keeps the zoom; any other opens at actual size.
    void setZoom(const Zoom &zoom);
    // The device pixels the view needs at this zoom: the picture and every marker figure,
    // from the picture's origin.
    QSize deviceExtent(const Zoom &zoom) const;
    // Hollow rings of this diameter (picture pixels) around these centres, drawn over the
    // picture until replaced; they are no markers and go into no file.
    void setProposalRings(const std::vector<QPoint> &centres, int diameter);
    // Where the pointer is over the view (widget coordinates), while it is; also after the view
    // moved under a pointer that stood still. Rounded to whole points; exactPointer() is where it
    // is, to the device pixel.
    std::optional<QPoint> pointerPosition() const;
    std::optional<QPointF> exactPointer() const;
    // The index of the marker under the pointer, if any.
    std::optional<int> markerUnderPointer() const;
    // Whether this widget position shows the picture.
    bool showsPicture(QPointF p) const;
    // The device pixel at a widget position, and the widget rectangles that hold device pixels
    // and back. The zoom counts device pixels: at actual size one picture pixel fills one
    // device pixel, also on a screen of two device pixels per point.
    QPoint toDevice(QPointF p) const;
    QRect toDevice(const QRect &logical) const;
    QRect toLogical(const QRect &device) const;
    // Where a pointer event lies in the widget, to the device pixel.
    static QPointF exactPosition(const QMouseEvent &event);
    // Reports the picture pixel now under a pointer that stood still while the view moved under
    // it (a zoom step, a scroll), as a move of the pointer there would.
    void showPixelUnderPointer();

    // The comparison drawn over the picture, at every zoom: each unpaired reference marker as a
    // hollow ring in its class colour, each unpaired marker outlined by a ring of ExtraRingColor,
    // and every pair joined by a thin line in its class colour. None of it is composed, so no saved
    // file holds it. Null: none.
    void setComparison(const CountComparison *comparison);
    // The comparison changed around this picture area (null: anywhere).
    void comparisonChanged(const QRect &area);
    // Magenta: apart from the four class colours, and from black and white.
    static constexpr QRgb ExtraRingColor = 0xFFFF00FF;
    // Where a comparison mark of a marker centred on this picture point goes on screen.
    QRect comparisonRing(QPoint centre) const;

signals:
    // The pointer is over this pixel of the picture (image coordinates, possibly outside it).
    void pointerMoved(QPoint pixel);
    // A press on the picture or on a marker: the scroll view should have the keyboard focus.
    void focusWanted();
    // A marking rule failed with this message.
    void failed(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The picture was replaced or resized: size and repaint everything.
    void pictureChanged();
    // Layer pixels changed inside area (image coordinates); null area: everywhere.
    void layersChanged(const QRect &area);
    // Marker drawing changed inside area; null area: any marker may have changed.
    void markersChanged(const QRect &area);

    struct Target {
        // Nothing: a left press beside the picture and the markers, which holds the pointer for
        // the scroll view, where no rule takes it.
        enum class Kind { Picture, Marker, Nothing } kind;
        int index = 0; // of the marker in the store, when the kind is Marker
    };
    std::optional<Target> targetAt(QPointF p) const;
    std::optional<Target> routedTarget(QPointF p) const;
    bool stillExists(const Target &t) const;
    void press(QMouseEvent *event, std::optional<Target> target);
    void drawProposalRings(QPainter &painter, const QRect &exposed) const;
    void updateExtent(bool recompute);
    void guarded(const std::function<void()> &rule);
    QPoint toPicture(QPointF p) const { return m_zoom.toPicture(toDevice(p)); }

    void paintComparison(QPainter &painter, const QRect &exposed) const;

    // The marking rules; p is in image coordinates.
    void pressPicture();
    void releasePicture(Qt::MouseButton button, QPoint p);
    void pressMarker(int index, Qt::MouseButton button, QPoint p);
    void moveOverMarker(int index, Qt::MouseButtons buttons, QPoint p);
    void releaseMarker(int index, Qt::MouseButton button);

    Workspace &m_ws;
    const CountComparison *m_comparison = nullptr;
    std::optional<Target> m_captured;
    std::optional<Target> m_lastPressed; // a double click's second press goes where the first went
    bool m_picturePressed = false;       // a press on the picture waits for its release
    QPoint m_grabOffset;                 // where the marker last pressed was grabbed, in its square
    QSize m_pictureSize;  // of the picture shown
    QRect m_markerExtent; // every marker square (or more), in image coordinates
    QRect m_dirty;  // marker changes not yet handed to update(), merged into one rectangle
    bool m_flushQueued = false;
    Zoom m_zoom;
    std::vector<QPoint> m_rings;
    int m_ringDiameter = 0;
    std::optional<QPointF> m_pointerInWindow; // exact, in the window's coordinates
};

} // namespace spotra
