#include "window/picture_view.h"

#include "analysis/count_comparison.h"
#include "model/composer.h"
#include "model/workspace.h"
#include "window/error_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace spotra {

namespace {

// The painter draws in device pixels, as the zoom counts them, while this lives: what is drawn
// over the picture is placed there, its sizes in logical pixels multiplied by the ratio.
struct DevicePixels {
    QPainter &painter;
    qreal ratio;
    DevicePixels(QPainter &p, qreal devicePixelRatio) : painter(p), ratio(devicePixelRatio)
    {
        painter.save();
        painter.scale(1 / ratio, 1 / ratio);
    }
    ~DevicePixels() { painter.restore(); }
    DevicePixels(const DevicePixels &) = delete;
    DevicePixels &operator=(const DevicePixels &) = delete;
};

} // namespace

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
    // The next picture of one camera keeps the zoom; any other opens at actual size.
    m_zoom = Zoom::forOpenedPicture(m_zoom, m_pictureSize, m_ws.pictureSize());
    m_pictureSize = m_ws.pictureSize();
    updateExtent(true);
    update();
}

void PictureView::layersChanged(const QRect &area)
{
    if (area.isNull())
        update();
    else
        update(toLogical(m_zoom.toScreen(area)));
}

void PictureView::setZoom(const Zoom &zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    updateExtent(false);
    update();
}

QPointF PictureView::exactPosition(const QMouseEvent &event)
{
    // Qt hands a widget the pointer's position rounded to whole points (QWidgetWindow maps
    // position().toPoint()); the position in the window keeps the fraction, which on a screen of
    // several device pixels per point tells the device pixel. A position Qt gave exactly is taken
    // as it is.
    const QPointF local = event.position(), inWindow = event.scenePosition();
    auto exact = [](qreal l, qreal w) { return l == qreal(qRound(l)) ? l + (w - qreal(qRound(w))) : l; };
    return QPointF(exact(local.x(), inWindow.x()), exact(local.y(), inWindow.y()));
}

std::optional<QPoint> PictureView::pointerPosition() const
{
    if (!m_pointerInWindow)
        return std::nullopt;
    return exactPointer()->toPoint();
}

std::optional<QPointF> PictureView::exactPointer() const
{
    if (!m_pointerInWindow)
        return std::nullopt;
    return mapFrom(window(), *m_pointerInWindow);
}

std::optional<int> PictureView::markerUnderPointer() const
{
    const std::optional<QPointF> p = exactPointer();
    return p ? markerAtScreen(m_ws.store(), m_zoom, toDevice(*p)) : std::nullopt;
}

bool PictureView::showsPicture(QPointF p) const
{
    return QRect(QPoint(0, 0), m_zoom.toScreen(m_ws.pictureSize())).contains(toDevice(p));
}

QPoint PictureView::toDevice(QPointF p) const
{
    // The window system counts device pixels; a position in points is that count divided by
    // the ratio, which multiplied back can fall a hair short of the whole pixel it was.
    const qreal ratio = devicePixelRatioF();
    auto pixel = [](qreal device) { return int(std::floor(device + 1e-6)); };
    return QPoint(pixel(p.x() * ratio), pixel(p.y() * ratio));
}

QRect PictureView::toLogical(const QRect &device) const
{
    if (device.isEmpty())
        return QRect();
    const qreal ratio = devicePixelRatioF();
    const QPoint topLeft(int(std::floor(device.left() / ratio)), int(std::floor(device.top() / ratio)));
    const QPoint end(int(std::ceil((device.right() + 1) / ratio)), int(std::ceil((device.bottom() + 1) / ratio)));
    return QRect(topLeft, end - QPoint(1, 1));
}

QRect PictureView::toDevice(const QRect &logical) const
{
    const qreal ratio = devicePixelRatioF();
    const QPoint topLeft(int(std::floor(logical.left() * ratio)), int(std::floor(logical.top() * ratio)));
    const QPoint end(int(std::ceil((logical.right() + 1) * ratio)), int(std::ceil((logical.bottom() + 1) * ratio)));
    return QRect(topLeft, end - QPoint(1, 1));
}

void PictureView::showPixelUnderPointer()
{
    const std::optional<QPointF> at = exactPointer();
    if (!at)
        return;
    // Only where a move would read out: over the picture or a marker, not the empty area beside.
    const std::optional<Target> target = routedTarget(*at);
    if (target && target->kind != Target::Kind::Nothing)
        guarded([this, p = toPicture(*at)] { emit pointerMoved(p); });
}

void PictureView::leaveEvent(QEvent *event)
{
    m_pointerInWindow.reset();
    QWidget::leaveEvent(event);
}

void PictureView::markersChanged(const QRect &area)
{
    if (area.isNull()) {
        updateExtent(true);
        update();
        return;
    }
    if (!m_markerExtent.contains(area) && area.right() >= 0 && area.bottom() >= 0) {
        m_markerExtent = m_markerExtent.united(area);
        updateExtent(false);
    }
    // Many changes in one go (an import of thousands of markers) become one repaint.
    m_dirty = m_dirty.united(area);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_flushQueued = false;
            update(toLogical(m_zoom.markerArea(m_dirty)));
            m_dirty = QRect();
        }, Qt::QueuedConnection);
    }
}

void PictureView::updateExtent(bool recompute)
{
    if (recompute) {
        m_markerExtent = QRect();
        const MarkerStore &store = m_ws.store();
        for (int i = 0; i < store.markerCount(); ++i)
            m_markerExtent = m_markerExtent.united(store.square(i));
    }
    // Sizes are in device pixels up to here: on a screen of several device pixels per point
    // the picture is drawn in device pixels, so that it is never blurred by scaling.
    const QSize end = deviceExtent(m_zoom);
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(std::ceil(end.width() / ratio)), int(std::ceil(end.height() / ratio)));
    if (size != this->size())
        resize(size);
}

QSize PictureView::deviceExtent(const Zoom &zoom) const
{
    // The view starts at the picture's origin: what lies left of or above it is not shown.
    QPoint end = zoom.toScreen(QPoint(m_pictureSize.width(), m_pictureSize.height()));
    if (!m_markerExtent.isEmpty()) {
        // A marker's figure is its square at the zoom, rounded to whole pixels or grown about its
        // centre to the least side, which can take it a few pixels past its square's end.
        const std::int32_t size = m_ws.store().markerSize();
        const QRect square = zoom.markerSquare(0, 0, size);
        const int past = zoom.isActualSize() ? 0 : std::max(0, square.right() + 1 - int(zoom.toScreen(std::int64_t(size)))) + 1;
        const QPoint markersEnd = zoom.toScreen(m_markerExtent.bottomRight() + QPoint(1, 1)) + QPoint(past, past);
        end = QPoint(std::max(end.x(), markersEnd.x()), std::max(end.y(), markersEnd.y()));
    }
    return QSize(std::max(0, end.x()), std::max(0, end.y()));
}

void PictureView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    ComposeOptions options;
    options.outside = palette().color(QPalette::Window).rgb();
    options.cutMarkersAtPicture = false;
    const qreal ratio = devicePixelRatioF();
    for (const QRect &rect : event->region()) {
        const QRect device = toDevice(rect);
        QImage part = compose(m_ws, m_zoom, device, QImage::Format_RGB32, options);
        if (!part.isNull()) {
            part.setDevicePixelRatio(ratio);
            painter.drawImage(QPointF(device.left() / ratio, device.top() / ratio), part);
        } else {
            painter.fillRect(rect, Qt::white);
        }
    }
    drawProposalRings(painter, event->region().boundingRect());
    if (m_comparison)
        paintComparison(painter, event->rect());
}

void PictureView::setProposalRings(const std::vector<QPoint> &centres, int diameter)
{
    m_rings = centres;
    m_ringDiameter = diameter;
    update();
}

void PictureView::drawProposalRings(QPainter &painter, const QRect &exposed) const
{
    if (m_rings.empty())
        return;
    // A ring spans the diameter at the zoom, at least 7 logical pixels, in two tones so it shows on
    // any picture.
    const DevicePixels device(painter, devicePixelRatioF());
    const qreal across = std::max<qreal>(7.0 * device.ratio, qreal(m_zoom.toScreen(std::int64_t(m_ringDiameter))));
    const QRectF reach = QRectF(toDevice(exposed)).adjusted(-across, -across, across, across);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const QPoint &c : m_rings) {
        const QPointF s = QPointF(m_zoom.toScreen(c));
        if (!reach.contains(s))
            continue;
        const QRectF ring(s.x() - across / 2, s.y() - across / 2, across, across);
        painter.setPen(QPen(QColor(0, 0, 0), 3 * device.ratio));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QColor(255, 255, 0), 1 * device.ratio));
        painter.drawEllipse(ring);
    }
}

void PictureView::setComparison(const CountComparison *comparison)
{
    m_comparison = comparison;
    update();
}

QRect PictureView::comparisonRing(QPoint centre) const
{
    const std::int32_t size = m_ws.store().markerSize();
    // The marker's own square at this zoom, and a little beyond, so that a ring round a marker
    // stays visible beside its outline.
    const QRect square = m_zoom.markerSquare(centre.x() - size / 2, centre.y() - size / 2, size);
    return square.adjusted(-3, -3, 3, 3);
}

void PictureView::comparisonChanged(const QRect &area)
{
    if (area.isNull()) {
        update();
        return;
    }
    const QRect corners = comparisonRing(area.topLeft()).united(comparisonRing(area.bottomRight()));
    update(toLogical(corners.adjusted(-2, -2, 2, 2)));
}

void PictureView::paintComparison(QPainter &painter, const QRect &exposed) const
{
    const DevicePixels device(painter, devicePixelRatioF());
    const QRect reach = toDevice(exposed).adjusted(-3, -3, 3, 3);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    m_comparison->forEachPair([&](MarkerClass c, QPoint reference, QPoint window, int) {
        const QPoint from = comparisonRing(reference).center();
        const QPoint to = comparisonRing(window).center();
        if (!reach.intersects(QRect(from, to).normalized().adjusted(0, 0, 1, 1)))
            return;
        painter.setPen(QPen(QColor(classColor(c)), 1));
        painter.drawLine(from, to);
    });
    const auto ring = [&](QPoint centre, QRgb colour) {
        const QRect r = comparisonRing(centre);
        if (!reach.intersects(r))
            return;
        painter.setPen(QPen(QColor(colour), 2));
        painter.drawEllipse(QRectF(r).adjusted(1, 1, -1, -1));
    };
    m_comparison->forEachMissed([&](MarkerClass c, QPoint centre, int) { ring(centre, classColor(c)); });
    m_comparison->forEachExtra([&](MarkerClass, QPoint centre, int) { ring(centre, ExtraRingColor); });
}

std::optional<PictureView::Target> PictureView::targetAt(QPointF p) const
{
    // Within the viewport showing the view; what floats over it there (the comparison's legend)
    // lets the pointer through.
    QRect shown = rect();
    if (const QWidget *viewport = parentWidget())
        shown &= QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    if (!shown.contains(p.toPoint()))
        return std::nullopt;
    if (const std::optional<int> index = markerAtScreen(m_ws.store(), m_zoom, toDevice(p)))
        return Target{Target::Kind::Marker, *index};
    if (showsPicture(p))
        return Target{Target::Kind::Picture, 0};
    return std::nullopt;
}

std::optional<PictureView::Target> PictureView::routedTarget(QPointF p) const
{
    if (m_captured)
        return m_captured->kind != Target::Kind::Nothing && stillExists(*m_captured) ? m_captured : std::nullopt;
    return targetAt(p);
}

bool PictureView::stillExists(const Target &t) const
{
    return t.kind == Target::Kind::Picture || t.index < m_ws.store().markerCount();
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    press(event, routedTarget(exactPosition(*event)));
}

void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is an ordinary press, and it lands where the first
    // did, even though the first click may have put a marker under the pointer.
    std::optional<Target> target = m_lastPressed;
    if (m_captured || !target || !stillExists(*target))
        target = routedTarget(exactPosition(*event));
    press(event, target);
}

void PictureView::press(QMouseEvent *event, std::optional<Target> target)
{
    const QPoint p = toPicture(exactPosition(*event));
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
    const QPointF at = exactPosition(*event);
    m_pointerInWindow = mapTo(window(), at);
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
    const QPointF at = exactPosition(*event);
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
