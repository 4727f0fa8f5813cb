#pragma once

#include <QScrollArea>

namespace spotra {

// The scroll view holding the picture. The mouse wheel reaches it only while it has the keyboard
// focus (the main window routes wheel events to the focused control); every 60 units of rotation
// move the view 5 pixels vertically, partial rotations accumulating. Pointer events on its empty
// area beside the picture go to the picture view, which routes them as it routes its own.
class PictureScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PictureScrollArea(QWidget *parent = nullptr);

    static constexpr int WheelUnitsPerStep = 60;
    static constexpr int PixelsPerStep = 5;

    // Applies a vertical wheel rotation in eighths of a degree (120 per standard notch).
    void turnWheel(int angleDeltaY);
    // The vertical rotation a wheel event carries, whatever keys are held.
    static int verticalRotation(const QWheelEvent &event);

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void scrollBy(int pixels);

    int m_wheelRemainder = 0;
};

} // namespace spotra
