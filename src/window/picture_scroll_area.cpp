#include "window/picture_scroll_area.h"

#include "model/zoom.h"
#include "window/picture_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace spotra {

PictureScrollArea::PictureScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::StyledPanel);
}

void PictureScrollArea::turnWheel(const QWheelEvent &event)
{
    const int angle = rotation(event);
    if (event.modifiers() & Qt::ControlModifier) {
        m_zoomRemainder += angle;
        const int steps = m_zoomRemainder / WheelUnitsPerZoomStep;
        m_zoomRemainder -= steps * WheelUnitsPerZoomStep;
        if (steps != 0)
            emit zoomTurned(steps);
    } else if (event.modifiers() & Qt::ShiftModifier) {
        turnWheelSideways(angle);
    } else {
        turnWheel(angle);
    }
}

void PictureScrollArea::turnWheel(int angleDeltaY)
{
    m_wheelRemainder += angleDeltaY;
    while (m_wheelRemainder >= WheelUnitsPerStep) {
        m_wheelRemainder -= WheelUnitsPerStep;
        scrollBy(-PixelsPerStep);
    }
    while (m_wheelRemainder <= -WheelUnitsPerStep) {
        m_wheelRemainder += WheelUnitsPerStep;
        scrollBy(PixelsPerStep);
    }
}

void PictureScrollArea::turnWheelSideways(int angleDelta)
{
    m_sidewaysRemainder += angleDelta;
    const int steps = m_sidewaysRemainder / WheelUnitsPerStep;
    m_sidewaysRemainder -= steps * WheelUnitsPerStep;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - steps * PixelsPerStep);
}

int PictureScrollArea::rotation(const QWheelEvent &event)
{
    // Qt on X11 reports a wheel turned with Alt held as turned sideways (QTBUG-91556), and some
    // systems report one turned with Shift held so too.
    const QPoint angle = event.angleDelta();
    if ((event.modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) && angle.y() == 0)
        return angle.x();
    return angle.y();
}

void PictureScrollArea::scrollBy(int pixels)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + pixels);
}

PictureView *PictureScrollArea::pictureView() const
{
    return qobject_cast<PictureView *>(widget());
}

void PictureScrollArea::setZoomAnchored(const Zoom &zoom)
{
    PictureView *view = pictureView();
    QScrollBar *horizontal = horizontalScrollBar();
    QScrollBar *vertical = verticalScrollBar();
    QPointF anchor(viewport()->width() / 2, viewport()->height() / 2);
    if (const std::optional<QPointF> pointer = view->exactPointer(); pointer && view->showsPicture(*pointer)) {
        const QPointF inViewport = view->mapTo(viewport(), *pointer);
        if (QRectF(viewport()->rect()).contains(inViewport))
            anchor = inViewport;
    }
    // The zoom counts device pixels; the scroll bars count points.
    const qreal ratio = view->devicePixelRatioF();
    // The device pixel under the pointer, as the view takes it.
    const QPoint deviceAnchor(int(std::floor(anchor.x() * ratio + 1e-6)), int(std::floor(anchor.y() * ratio + 1e-6)));
    const QPoint scroll = Zoom::anchoredScroll(view->zoom(), zoom,
                                               (QPointF(horizontal->value(), vertical->value()) * ratio).toPoint(),
                                               deviceAnchor);
    view->setZoom(zoom);
    horizontal->setValue(qRound(scroll.x() / ratio));
    vertical->setValue(qRound(scroll.y() / ratio));
    view->showPixelUnderPointer();
}

Zoom PictureScrollArea::fittingZoom(QSize pictureSize) const
{
    const PictureView *view = pictureView();
    // The room without scroll bars, in device pixels, as the zoom counts them.
    const QSize available = maximumViewportSize();
    const qreal ratio = view->devicePixelRatioF();
    QSize room(int(available.width() * ratio), int(available.height() * ratio));
    Zoom fit = Zoom::toFit(pictureSize, room);
    // Marker figures past the picture's edge need room too: the fit shrinks until they have it.
    for (int tries = 0; tries < 4; ++tries) {
        const QSize needed = view->deviceExtent(fit);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            break;
        const QSize shown = fit.toScreen(pictureSize);
        if (needed.width() > room.width())
            room.rwidth() -= needed.width() - shown.width();
        if (needed.height() > room.height())
            room.rheight() -= needed.height() - shown.height();
        fit = Zoom::toFit(pictureSize, room);
    }
    return fit;
}

void PictureScrollArea::wheelEvent(QWheelEvent *event)
{
    turnWheel(*event);
    event->accept();
}

bool PictureScrollArea::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // The empty area is the scroll view's own: a left press there holds the pointer for
        // nothing, and a right release there after a press elsewhere in the view still reaches
        // what lies under the pointer. The picture view knows both rules.
        if (QWidget *content = widget()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            QMouseEvent mapped(mouse->type(), content->mapFrom(viewport(), mouse->position()), mouse->scenePosition(),
                               mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                               mouse->pointingDevice());
            QCoreApplication::sendEvent(content, &mapped);
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace spotra
