#include "window/picture_view.h"

#include "model/composer.h"
#include "model/workspace.h"
#include "window/error_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace spotra {

PictureView::PictureView(Workspace &ws, QWidget *parent) : QWidget(parent), m_ws(ws)
{
    setObjectName(QStringLiteral("pictureView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    connect(&ws, &Workspace::pictureChanged, this, &PictureView::pictureChanged);
    connect(&ws, &Workspace::layersChanged, this, &PictureView::layersChanged);
    connect(&ws, &Workspace::markersChanged, this, &PictureView::markersChanged);
    connect(&ws, &Workspace::allMarkersChanged, this, [this] { markersChanged(QRect()); });
    pictureChanged();
}

void PictureView::pictureChanged()
{
    updateExtent(true);
    update();
}

void PictureView::layersChanged(const QRect &area)
{
    if (area.isNull())
        update();
    else
        update(m_zoom.toScreen(area));
}

void PictureView::setZoom(const Zoom &zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    updateExtent(false);
    update();
}

std::optional<QPoint> PictureView::pointerPosition() const
{
    if (!m_pointerGlobal)
        return std::nullopt;
    return mapFromGlobal(*m_pointerGlobal);
}

int PictureView::markerUnderPointer() const
{
    const std::optional<QPoint> p = pointerPosition();
    return p ? markerAtScreen(m_ws.store(), m_zoom, *p) : 0;
}

bool PictureView::showsPicture(QPoint p) const
{
    return QRect(QPoint(0, 0), m_zoom.toScreen(m_ws.pictureSize())).contains(p);
}

void PictureView::showPixelUnderPointer()
{
    const std::optional<QPoint> at = pointerPosition();
    if (!at)
        return;
    // Only where a move would read out: over the picture or a marker, not the empty area beside.
    const std::optional<Target> target = routedTarget(*at);
    if (target && target->kind != Target::Kind::Nothing)
        guarded([this, p = toPicture(*at)] { emit pointerMoved(p); });
}

void PictureView::leaveEvent(QEvent *event)
{
    m_pointerGlobal.reset();
    QWidget::leaveEvent(event);
}

void PictureView::markersChanged(const QRect &area)
{
    if (area.isNull()) {
        updateExtent(true);
        update();
        return;
    }
    if (!m_extent.contains(area) && area.right() >= 0 && area.bottom() >= 0) {
        m_extent = m_extent.united(area);
        updateExtent(false);
    }
    // Many changes in one go (an import of thousands of markers) become one repaint.
    m_dirty = m_dirty.united(area);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_flushQueued = false;
            update(m_zoom.markerArea(m_dirty));
            m_dirty = QRect();
        }, Qt::QueuedConnection);
    }
}

void PictureView::updateExtent(bool recompute)
{
    if (recompute) {
        m_extent = QRect(QPoint(0, 0), m_ws.pictureSize());
        const MarkerStore &store = m_ws.store();
        for (int i = 1; i <= store.markerCount(); ++i)
            m_extent = m_extent.united(store.square(i));
    }
    // The view starts at the picture's origin: what lies left of or above it is not shown.
    // Zoomed out, a marker figure may reach a few pixels beyond its square.
    const QPoint end = m_zoom.toScreen(m_extent.bottomRight() + QPoint(1, 1));
    const int beyond = m_zoom.isActualSize() ? 0 : Zoom::MinMarkerSide;
    const QSize size(std::max(0, end.x() + beyond), std::max(0, end.y() + beyond));
    if (size != this->size())
        resize(size);
}

void PictureView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    ComposeOptions options;
    options.outside = palette().color(QPalette::Window).rgb();
    options.cutMarkersAtPicture = false;
    for (const QRect &rect : event->region()) {
        const QImage part = compose(m_ws, m_zoom, rect, QImage::Format_RGB32, options);
        if (!part.isNull())
            painter.drawImage(rect.topLeft(), part);
        else
            painter.fillRect(rect, Qt::white);
    }
}

std::optional<PictureView::Target> PictureView::targetAt(QPoint p) const
{
    if (!visibleRegion().contains(p))
        return std::nullopt;
    if (const int index = markerAtScreen(m_ws.store(), m_zoom, p))
        return Target{Target::Kind::Marker, index};
    if (showsPicture(p))
        return Target{Target::Kind::Picture, 0};
    return std::nullopt;
}

std::optional<PictureView::Target> PictureView::routedTarget(QPoint p) const
{
    if (m_captured)
        return m_captured->kind != Target::Kind::Nothing && stillExists(*m_captured) ? m_captured : std::nullopt;
    return targetAt(p);
}

bool PictureView::stillExists(const Target &t) const
{
    return t.kind == Target::Kind::Picture || t.index <= m_ws.store().markerCount();
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    press(event, routedTarget(event->position().toPoint()));
}

void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is an ordinary press, and it lands where the first
    // did, even though the first click may have put a marker under the pointer.
    std::optional<Target> target = m_lastPressed;
    if (m_captured || !target || !stillExists(*target))
        target = routedTarget(event->position().toPoint());
    press(event, target);
}

void PictureView::press(QMouseEvent *event, std::optional<Target> target)
{
    const QPoint p = toPicture(event->position().toPoint());
    m_lastPressed = target;
    if (event->button() == Qt::LeftButton && !m_captured)
        m_captured = target ? *target : Target{Target::Kind::Nothing};
    if (!target)
        return;
    if (target->kind == Target::Kind::Picture)
        guarded([this] { pressPicture(); });
    else
        guarded([this, target, event, p] { pressMarker(target->index, event->button(), p); });
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    m_pointerGlobal = event->globalPosition().toPoint();
    const QPoint at = event->position().toPoint();
    const QPoint p = toPicture(at);
    const std::optional<Target> target = routedTarget(at);
    if (!target)
        return;
    if (target->kind == Target::Kind::Picture)
        guarded([this, p] { emit pointerMoved(p); });
    else
        guarded([this, target, event, p] { moveOverMarker(target->index, event->buttons(), p); });
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QPoint p = toPicture(at);
    const std::optional<Target> target = routedTarget(at);
    if (event->button() == Qt::LeftButton)
        m_captured.reset();
    if (!target)
        return;
    if (target->kind == Target::Kind::Picture)
        guarded([this, event, p] { releasePicture(event->button(), p); });
    else
        guarded([this, target, event] { releaseMarker(target->index, event->button()); });
}

void PictureView::guarded(const std::function<void()> &rule)
{
    if (const std::optional<QString> message = failureOf(rule))
        emit failed(*message);
}

// The marking rules.

void PictureView::pressPicture()
{
    emit focusWanted();
    m_picturePressed = true;
}

void PictureView::releasePicture(Qt::MouseButton button, QPoint p)
{
    if (!m_picturePressed)
        return;
    m_picturePressed = false;
    if (button == Qt::LeftButton)
        m_ws.addMarker(m_ws.currentClass(), p.x(), p.y());
    else if (button == Qt::RightButton)
        m_ws.removeLastMarker();
}

void PictureView::pressMarker(int index, Qt::MouseButton button, QPoint p)
{
    emit focusWanted();
    if (button == Qt::LeftButton) {
        const Marker &m = m_ws.store().marker(index);
        m_grabOffset = QPoint(p.x() - m.left, p.y() - m.top);
        m_ws.startDrag(index, m_grabOffset);
    }
}

void PictureView::moveOverMarker(int index, Qt::MouseButtons buttons, QPoint p)
{
    emit pointerMoved(p);
    if (buttons & Qt::LeftButton) {
        // A drag goes on after anything that recorded it early (an undo, say) as a new step.
        if (!m_ws.isDragging())
            m_ws.startDrag(index, m_grabOffset);
        m_ws.dragTo(p);
    }
}

void PictureView::releaseMarker(int index, Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        m_ws.finishDrag();
    else if (button == Qt::RightButton)
        m_ws.removeMarkerAt(index);
}

} // namespace spotra
