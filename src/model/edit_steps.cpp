#include "edit_steps.h"

#include "core/app_error.h"
#include "core/raster_memory.h"
#include "model/image_layers.h"

#include <QCoreApplication>

#include <utility>

namespace spotra::edit_steps {

namespace {

// The ids of the steps that merge (see EditStep::mergeWith).
enum StepId { ResizeId = 1 };

QString stepText(const char *text)
{
    return QCoreApplication::translate("spotra::EditHistory", text);
}

// A marker that goes in at redo and out at undo, or the other way round.
class MarkerInOutStep : public EditStep {
public:
    MarkerInOutStep(MarkerStore &store, int index, const Marker &marker, bool adds)
        : EditStep(adds ? stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "add marker"))
                        : stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "remove marker")),
                   StepTouch::Markers),
          m_store(store), m_index(index), m_marker(marker), m_adds(adds)
    {
    }
    void redo() override { m_adds ? put() : take(); }
    void undo() override { m_adds ? take() : put(); }

private:
    void put() { m_store.insert(m_index, m_marker); }
    void take() { m_store.removeAt(m_index); }

    MarkerStore &m_store;
    int m_index;
    Marker m_marker;
    bool m_adds;
};

class MoveStep : public EditStep {
public:
    MoveStep(MarkerStore &store, int index, QPoint from, QPoint to)
        : EditStep(stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "drag marker")), StepTouch::Markers),
          m_store(store), m_index(index), m_from(from), m_to(to)
    {
        setObsolete(from == to);
    }

    void redo() override { m_store.move(m_index, m_to.x(), m_to.y()); }
    void undo() override { m_store.move(m_index, m_from.x(), m_from.y()); }

private:
    MarkerStore &m_store;
    int m_index;
    QPoint m_from, m_to;
};

// The store keeps every centre exactly through any size, so going back is resizing back.
class ResizeStep : public EditStep {
public:
    ResizeStep(MarkerStore &store, std::int32_t to)
        : EditStep(stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "resize markers")), StepTouch::Markers),
          m_store(store), m_from(store.markerSize()), m_to(to)
    {
        setObsolete(m_from == m_to);
    }

    void redo() override { m_store.resize(m_to); }
    void undo() override { m_store.resize(m_from); }
    int id() const override { return ResizeId; }
    bool mergeWith(const EditStep *other) override
    {
        m_to = static_cast<const ResizeStep *>(other)->m_to; // the history merges steps of one id only
        setObsolete(m_from == m_to);
        return true;
    }

private:
    MarkerStore &m_store;
    std::int32_t m_from, m_to;
};

// Redo and undo both swap the markers kept here with the store's: the cleared markers come back.
class ClearStep : public EditStep {
public:
    explicit ClearStep(MarkerStore &store)
        : EditStep(stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "clear markers")), StepTouch::Markers), m_store(store)
    {
        setObsolete(store.markerCount() == 0);
    }

    void redo() override { swap(); }
    void undo() override { swap(); }
    qsizetype keptBytes() const override { return qsizetype(m_markers.capacity() * sizeof(Marker)); }

private:
    void swap() { m_markers = m_store.replaceAll(std::move(m_markers)); }

    MarkerStore &m_store;
    std::vector<Marker> m_markers;
};

class ClassStep : public EditStep {
public:
    ClassStep(MarkerStore &store, int index, MarkerClass to)
        : EditStep(stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "change marker class")), StepTouch::Markers),
          m_store(store), m_index(index), m_from(store.marker(index).cls), m_to(to)
    {
        setObsolete(m_from == m_to);
    }

    void redo() override { m_store.setClass(m_index, m_to); }
    void undo() override { m_store.setClass(m_index, m_from); }

private:
    MarkerStore &m_store;
    int m_index;
    MarkerClass m_from, m_to;
};

class AppendStep : public EditStep {
public:
    AppendStep(MarkerStore &store, std::vector<Marker> markers, const QString &text)
        : EditStep(text, StepTouch::Markers), m_store(store), m_from(store.markerCount()), m_markers(std::move(markers))
    {
        setObsolete(m_markers.empty());
    }

    void redo() override { m_store.appendAll(m_markers); }
    void undo() override { m_store.truncate(m_from); }
    qsizetype keptBytes() const override { return qsizetype(m_markers.capacity() * sizeof(Marker)); }

private:
    MarkerStore &m_store;
    int m_from;
    std::vector<Marker> m_markers;
};

// Pixels of the static layer and the values they take the other way: redo and undo both swap them
// with the layer's, so one copy of the touched pixels serves both ways.
struct PixelSwap {
    struct Run {
        int y, x, n;
    };
    std::vector<Run> runs;
    std::vector<QRgb> values;

    qsizetype bytes() const { return qsizetype(runs.capacity() * sizeof(Run) + values.capacity() * sizeof(QRgb)); }
    void swapWith(QImage &layer)
    {
        size_t v = 0;
        for (const Run &r : runs) {
            QRgb *line = reinterpret_cast<QRgb *>(layer.scanLine(r.y)) + r.x;
            for (int i = 0; i < r.n; ++i, ++v)
                std::swap(line[i], values[v]);
        }
    }
};

// A mask drawn onto the static layer, or the layer cleared. The layer is swapped whole when it was
// blank before (the new layer is made here, then traded for the blank one) or is cleared; a mask
// over static markers already there swaps only the pixels it changes.
class StaticLayerStep : public EditStep {
public:
    StaticLayerStep(ImageLayers &layers, const QImage &mask)
        : EditStep(mask.isNull() ? stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "clear static markers"))
                                 : stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "open mask")),
                   StepTouch::StaticLayer),
          m_layers(layers)
    {
        if (mask.isNull()) {
            m_whole = true;
            setObsolete(layers.staticLayer.isNull());
        } else if (layers.staticLayer.isNull()) {
            m_whole = true;
            m_other = layerWithMask(mask, layers.size());
            setObsolete(m_other.isNull());
        } else {
            recordChanges(mask);
            setObsolete(m_pixels.runs.empty());
        }
    }

    void redo() override { swap(); }
    void undo() override { swap(); }
    qsizetype keptBytes() const override { return m_other.sizeInBytes() + m_pixels.bytes(); }

private:
    void swap()
    {
        if (m_whole)
            std::swap(m_layers.staticLayer, m_other);
        else
            m_pixels.swapWith(m_layers.staticLayer);
    }

    // A white layer of the picture's size with the mask drawn on it; null when the mask leaves it white.
    static QImage layerWithMask(const QImage &mask, QSize picture)
    {
        QImage layer;
        QRgb *line = nullptr;
        int lineY = -1;
        forEachMaskPixel(mask, picture, [&](int x, int y, QRgb colour) {
            if (layer.isNull())
                layer = makeStaticLayer(picture);
            if (y != lineY) {
                line = reinterpret_cast<QRgb *>(layer.scanLine(y));
                lineY = y;
            }
            line[x] = colour;
        });
        return layer;
    }

    // The pixels the mask changes, a run of neighbours in a row at a time, with their new values.
    void recordChanges(const QImage &mask)
    {
        const QImage &layer = m_layers.staticLayer;
        const QRgb *line = nullptr;
        int lineY = -1;
        int runEnd = -1; // the column after the run being recorded in row lineY, -1 when none
        forEachMaskPixel(mask, layer.size(), [&](int x, int y, QRgb to) {
            if (y != lineY) {
                line = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
                lineY = y;
                runEnd = -1;
            }
            if (line[x] == to)
                return;
            if (x != runEnd)
                m_pixels.runs.push_back({y, x, 0});
            ++m_pixels.runs.back().n;
            m_pixels.values.push_back(to);
            runEnd = x + 1;
        });
        m_pixels.runs.shrink_to_fit();
        m_pixels.values.shrink_to_fit();
    }

    ImageLayers &m_layers;
    bool m_whole = false;
    QImage m_other; // the layer's other state, when swapped whole
    PixelSwap m_pixels;
};

} // namespace

std::unique_ptr<EditStep> addMarker(MarkerStore &store, int index, const Marker &marker)
{
    return std::make_unique<MarkerInOutStep>(store, index, marker, true);
}

std::unique_ptr<EditStep> removeMarker(MarkerStore &store, int index)
{
    return std::make_unique<MarkerInOutStep>(store, index, store.marker(index), false);
}

std::unique_ptr<EditStep> moveMarker(MarkerStore &store, int index, QPoint from, QPoint to)
{
    return std::make_unique<MoveStep>(store, index, from, to);
}

std::unique_ptr<EditStep> resizeMarkers(MarkerStore &store, std::int32_t to)
{
    return std::make_unique<ResizeStep>(store, to);
}

std::unique_ptr<EditStep> clearMarkers(MarkerStore &store)
{
    return std::make_unique<ClearStep>(store);
}

std::unique_ptr<EditStep> setMarkerClass(MarkerStore &store, int index, MarkerClass to)
{
    return std::make_unique<ClassStep>(store, index, to);
}

std::unique_ptr<EditStep> appendMarkers(MarkerStore &store, std::vector<Marker> markers, const QString &text)
{
    return std::make_unique<AppendStep>(store, std::move(markers), text);
}

namespace {
class LevelsStep : public EditStep {
public:
    LevelsStep(ImageLayers &layers, const Levels &to)
        : EditStep(stepText(QT_TRANSLATE_NOOP("spotra::EditHistory", "levels")), StepTouch::Levels),
          m_layers(layers), m_from(layers.levels), m_to(to)
    {
        setObsolete(m_from == m_to);
    }

    void redo() override { showLevels(m_layers, m_to); }
    void undo() override { showLevels(m_layers, m_from); }

private:
    ImageLayers &m_layers;
    Levels m_from, m_to;
};
} // namespace

std::unique_ptr<EditStep> changeLevels(ImageLayers &layers, const Levels &to)
{
    return std::make_unique<LevelsStep>(layers, clampedLevels(to, layers.sampleMaximum()));
}

std::unique_ptr<EditStep> changeStaticLayer(ImageLayers &layers, const QImage &mask)
{
    return std::make_unique<StaticLayerStep>(layers, mask);
}

} // namespace spotra::edit_steps
