#pragma once

#include <QScrollArea>

namespace spotra {

class PictureView;
class Zoom;

// The scroll view holding the picture. The mouse wheel reaches it only while it has the keyboard
// focus (the main window routes wheel events to the focused control); every 60 units of rotation
// move the view 5 pixels vertically, partial rotations accumulating. With Shift held they move
// it sideways; with Ctrl held every notch (120 units) is a zoom step (zoomTurned()), as in
// picture viewers. Pointer events on its empty area beside the picture go to the picture view,
// which routes them as it routes its own.
class PictureScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PictureScrollArea(QWidget *parent = nullptr);

    static constexpr int WheelUnitsPerStep = 60;
    static constexpr int PixelsPerStep = 5;

    static constexpr int WheelUnitsPerZoomStep = 120;

    // Applies a wheel event: with Ctrl held, a zoom; with Shift held, a sideways scroll; otherwise
    // a vertical scroll.
    void turnWheel(const QWheelEvent &event);
    // Applies a vertical wheel rotation in eighths of a degree (120 per standard notch).
    void turnWheel(int angleDeltaY);
    // Applies a rotation in eighths of a degree to the horizontal scroll position; a turn away
    // from the user moves the view toward the picture's left edge.
    void turnWheelSideways(int angleDelta);
    // The rotation a wheel event carries, whichever way the system reports it.
    static int rotation(const QWheelEvent &event);

    // The picture view it holds (set with setWidget()).
    PictureView *pictureView() const;
    // Shows the picture at this zoom, keeping the picture pixel under the pointer where it is when
    // the pointer is over the picture, else the one in the middle of the view.
    void setZoomAnchored(const Zoom &zoom);
    // The zoom that shows the whole picture (pictureSize pixels) without scroll bars, the marker
    // figures past its edges too.
    Zoom fittingZoom(QSize pictureSize) const;

signals:
    // The wheel was turned with Ctrl held by this many zoom steps (positive: larger).
    void zoomTurned(int steps);

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void scrollBy(int pixels);

    int m_wheelRemainder = 0;
    int m_sidewaysRemainder = 0;
    int m_zoomRemainder = 0;
};

} // namespace spotra
