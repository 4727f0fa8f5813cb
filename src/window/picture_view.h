#pragma once

#include <QRect>
#include <QWidget>
#include <optional>

struct Workspace;

// Receivers of the pointer events on the picture and on the markers. A marker is named by its
// index in the store (its tag); positions on a marker are relative to its square's top-left.
class PointerHandlers {
public:
    virtual ~PointerHandlers() = default;
    virtual void Image3MouseDown(Qt::MouseButton button, Qt::MouseButtons state, QPoint p) = 0;
    virtual void Image3MouseMove(Qt::MouseButtons state, QPoint p) = 0;
    virtual void Image3MouseUp(Qt::MouseButton button, Qt::MouseButtons state, QPoint p) = 0;
    virtual void ShapeMouseDown(int tag, Qt::MouseButton button, Qt::MouseButtons state, QPoint p) = 0;
    virtual void ShapeMouseMove(int tag, Qt::MouseButtons state, QPoint p) = 0;
    virtual void ShapeMouseUp(int tag, Qt::MouseButton button, Qt::MouseButtons state, QPoint p) = 0;
};

// Shows the picture layers and the markers, and routes pointer events to the picture or to the
// marker under the pointer. A left press holds the pointer for its target until the left release;
// other presses hold nothing, so their release goes to whatever lies under the pointer then.
// Widget coordinates are image coordinates.
class PictureView : public QWidget {
    Q_OBJECT
public:
    PictureView(Workspace &ws, PointerHandlers &handlers, QWidget *parent = nullptr);

    // The picture was replaced or resized: size and repaint everything.
    void pictureChanged();
    // Layer pixels changed inside area (image coordinates); null area: everywhere.
    void layersChanged(const QRect &area = QRect());
    // Marker drawing changed inside area; null area: any marker may have changed.
    void markersChanged(const QRect &area = QRect());

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Target {
        // Nothing: a left press beside the picture and the markers, which holds the pointer for
        // the scroll view, where no handler takes it.
        enum class Kind { Picture, Shape, Nothing } kind;
        int tag = 0;
    };
    std::optional<Target> targetAt(QPoint p) const;
    std::optional<Target> routedTarget(QPoint p) const;
    bool stillExists(const Target &t) const;
    QPoint relative(const Target &t, QPoint p) const;
    void press(QMouseEvent *event, std::optional<Target> target);
    void updateExtent(bool recompute);

    Workspace &m_ws;
    PointerHandlers &m_handlers;
    std::optional<Target> m_captured;
    std::optional<Target> m_lastPressed; // a double click's second press goes where the first went
    QRect m_extent; // picture plus every marker square that reaches beyond it
    QRect m_dirty;  // marker changes not yet handed to update(), merged into one rectangle
    bool m_flushQueued = false;
};
