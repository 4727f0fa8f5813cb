#include "model/edit_history.h"

#include "core/app_error.h"
#include "model/workspace.h"

#include <QImage>

#include <algorithm>
#include <utility>
#include <vector>

namespace spotra {

void EditCommand::undo()
{
    if (!m_expired)
        revert();
}

void EditCommand::redo()
{
    if (!m_expired)
        apply();
}

void EditCommand::expire()
{
    m_expired = true;
    release();
}

namespace {

enum CommandId { ResizeId = 1 };

class AddMarkerCommand : public EditCommand {
public:
    AddMarkerCommand(Workspace &ws, MarkerClass c, std::int32_t x, std::int32_t y)
        : EditCommand(ws), m_class(c), m_x(x), m_y(y) {}

protected:
    void apply() override
    {
        MarkerStore &store = m_ws.store;
        if (m_index == 0) {
            const int before = store.markerCount();
            m_ws.addMarker(m_class, m_x, m_y);
            if (store.markerCount() == before) {
                setObsolete(true);
                return;
            }
            m_index = store.markerCount();
            m_marker = store.marker(m_index);
        } else {
            store.insertMarker(m_index, m_marker);
        }
    }
    void revert() override { m_ws.store.removeMarkerAt(m_index); }

private:
    MarkerClass m_class;
    std::int32_t m_x, m_y;
    int m_index = 0;
    Marker m_marker{};
};

class RemoveMarkerCommand : public EditCommand {
public:
    // index 0: the last marker, through the store's own removal of the last one.
    RemoveMarkerCommand(Workspace &ws, int index) : EditCommand(ws), m_last(index == 0), m_index(index) {}

protected:
    void apply() override
    {
        MarkerStore &store = m_ws.store;
        if (m_last && m_index == 0)
            m_index = store.markerCount();
        if (m_index < 1 || m_index > store.markerCount()) {
            setObsolete(true);
            return;
        }
        m_marker = store.marker(m_index);
        if (m_last)
            store.removeLastMarker();
        else
            store.removeMarkerAt(m_index);
    }
    void revert() override { m_ws.store.insertMarker(m_index, m_marker); }

private:
    bool m_last;
    int m_index;
    Marker m_marker{};
};

class MoveMarkerCommand : public EditCommand {
public:
    MoveMarkerCommand(Workspace &ws, int index, QPoint from, QPoint to)
        : EditCommand(ws), m_index(index), m_from(from), m_to(to)
    {
        if (from == to)
            setObsolete(true);
    }

protected:
    void apply() override { m_ws.store.moveMarker(m_index, m_to.x(), m_to.y()); }
    void revert() override { m_ws.store.moveMarker(m_index, m_from.x(), m_from.y()); }

private:
    int m_index;
    QPoint m_from, m_to;
};

class ResizeCommand : public EditCommand {
public:
    ResizeCommand(Workspace &ws, std::int32_t from, std::int32_t to) : EditCommand(ws), m_from(from), m_to(to) {}

    int id() const override { return ResizeId; }
    bool mergeWith(const QUndoCommand *other) override
    {
        m_to = static_cast<const ResizeCommand *>(other)->m_to;
        setObsolete(m_to == m_from);
        return true;
    }

protected:
    // The store keeps every centre exactly through any size, so going back is resizing back.
    void apply() override
    {
        m_ws.store.resizeMarkers(m_to);
        if (m_to == m_from)
            setObsolete(true);
    }
    void revert() override { m_ws.store.resizeMarkers(m_from); }

private:
    std::int32_t m_from, m_to;
};

class ClearMarkersCommand : public EditCommand {
public:
    using EditCommand::EditCommand;
    qsizetype keptBytes() const override { return qsizetype(m_markers.capacity() * sizeof(Marker)); }

protected:
    void apply() override
    {
        m_markers = m_ws.store.replaceMarkers({});
        if (m_markers.empty())
            setObsolete(true);
    }
    void revert() override { m_ws.store.replaceMarkers(std::move(m_markers)); }
    void release() override { std::vector<Marker>().swap(m_markers); }

private:
    std::vector<Marker> m_markers;
};

class SetClassCommand : public EditCommand {
public:
    SetClassCommand(Workspace &ws, int index, MarkerClass c) : EditCommand(ws), m_index(index), m_to(c) {}

protected:
    void apply() override
    {
        MarkerStore &store = m_ws.store;
        if (m_index < 1 || m_index > store.markerCount() || store.marker(m_index).cls == m_to) {
            setObsolete(true);
            return;
        }
        m_from = store.marker(m_index).cls;
        store.setMarkerClass(m_index, m_to);
    }
    void revert() override { m_ws.store.setMarkerClass(m_index, m_from); }

private:
    int m_index;
    MarkerClass m_from = MarkerClass::R, m_to;
};

// The markers an import appended, behind the first `from` markers. The import has run by the
// time the step is recorded.
class ImportCommand : public EditCommand {
public:
    ImportCommand(Workspace &ws, int from) : EditCommand(ws), m_from(from)
    {
        const std::vector<Marker> &all = ws.store.markers();
        if (size_t(from) < all.size())
            m_markers.assign(all.begin() + from, all.end());
        else
            setObsolete(true);
    }
    qsizetype keptBytes() const override { return qsizetype(m_markers.capacity() * sizeof(Marker)); }

protected:
    void apply() override
    {
        if (m_done)
            m_ws.store.appendMarkers(m_markers);
        m_done = true;
    }
    void revert() override { m_ws.store.truncateMarkers(m_from); }
    void release() override { std::vector<Marker>().swap(m_markers); }

private:
    int m_from;
    std::vector<Marker> m_markers;
    bool m_done = false;
};

// A change of the static layer kept as the pixels it touched. Undoing and redoing both swap the
// kept values with the layer's, so one copy of the touched pixels serves both ways.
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
    void clear()
    {
        std::vector<Run>().swap(runs);
        std::vector<QRgb>().swap(values);
    }
};

// The static layer is either swapped whole (it was blank before, or it is cleared) or, when a
// mask is drawn over one that already holds something, by the pixels the mask changed.
class StaticLayerCommand : public EditCommand {
public:
    // mask null: clear the layer.
    StaticLayerCommand(Workspace &ws, QImage mask) : EditCommand(ws), m_mask(std::move(mask)) {}
    bool touchesStaticLayer() const override { return true; }
    qsizetype keptBytes() const override
    {
        return m_layer.sizeInBytes() + m_mask.sizeInBytes() + m_pixels.bytes();
    }

protected:
    void apply() override
    {
        QImage &layer = m_ws.layers.staticLayer;
        if (m_first) {
            m_first = false;
            if (m_mask.isNull()) {
                m_whole = true;
                m_layer = std::exchange(layer, QImage());
            } else if (layer.isNull()) {
                m_whole = true;
                drawOntoStaticLayer(m_ws.layers, m_mask);
            } else {
                drawOverLayer(layer);
            }
            m_mask = QImage();
            if (m_whole ? m_layer.isNull() && layer.isNull() : m_pixels.runs.empty())
                setObsolete(true);
            return;
        }
        swap(layer);
    }
    void revert() override { swap(m_ws.layers.staticLayer); }
    void release() override
    {
        m_layer = QImage();
        m_mask = QImage();
        m_pixels.clear();
    }

private:
    void swap(QImage &layer)
    {
        if (m_whole)
            std::swap(layer, m_layer);
        else
            m_pixels.swapWith(layer);
    }

    // As drawOntoStaticLayer, keeping the old value of every pixel that changes, a run of
    // neighbours in a row at a time.
    void drawOverLayer(QImage &layer)
    {
        QRgb *line = nullptr;
        int lineY = -1;
        int runEnd = -1; // the column after the run being recorded in row lineY, -1 when none
        forEachMaskPixel(m_mask, layer.size(), [&](int x, int y, QRgb to) {
            if (y != lineY) {
                line = reinterpret_cast<QRgb *>(layer.scanLine(y));
                lineY = y;
                runEnd = -1;
            }
            if (line[x] == to)
                return;
            if (x != runEnd)
                m_pixels.runs.push_back({y, x, 0});
            ++m_pixels.runs.back().n;
            m_pixels.values.push_back(line[x]);
            line[x] = to;
            runEnd = x + 1;
        });
        m_pixels.runs.shrink_to_fit();
        m_pixels.values.shrink_to_fit();
    }

    QImage m_mask;
    bool m_first = true;
    bool m_whole = false;
    QImage m_layer; // the other state of the layer, when swapped whole
    PixelSwap m_pixels;
};

} // namespace

EditHistory::EditHistory(Workspace &ws, qsizetype byteBudget, QObject *parent)
    : QObject(parent), m_ws(ws), m_budget(byteBudget)
{
    m_stack.setUndoLimit(StepLimit);
    connect(&m_stack, &QUndoStack::indexChanged, this, &EditHistory::reportState);
}

bool EditHistory::canUndo() const
{
    if (!m_stack.canUndo())
        return false;
    return !static_cast<const EditCommand *>(m_stack.command(m_stack.index() - 1))->hasExpired();
}

void EditHistory::undo()
{
    if (!canUndo())
        return;
    const bool layer = static_cast<const EditCommand *>(m_stack.command(m_stack.index() - 1))->touchesStaticLayer();
    m_stack.undo();
    if (layer)
        emit staticLayerChanged();
    emit changed();
}

void EditHistory::redo()
{
    if (!canRedo())
        return;
    const bool layer = static_cast<const EditCommand *>(m_stack.command(m_stack.index()))->touchesStaticLayer();
    m_stack.redo();
    if (layer)
        emit staticLayerChanged();
    emit changed();
}

void EditHistory::clear()
{
    m_stack.clear();
    reportState();
}

qsizetype EditHistory::keptBytes() const
{
    qsizetype total = 0;
    for (int i = 0; i < m_stack.count(); ++i)
        total += static_cast<const EditCommand *>(m_stack.command(i))->keptBytes();
    return total;
}

void EditHistory::push(EditCommand *command)
{
    // A step that changed nothing is dropped by the stack (it marks itself obsolete); the store
    // has done its work all the same, such as reporting its counts.
    const bool keeps = command->keptBytes() > 0;
    // The stack owns the step once push() returns; a step whose first apply throws (memory
    // running out in the store) never got there and is deleted here.
    try {
        m_stack.push(command);
    } catch (...) {
        delete command;
        throw;
    }
    // Summing what the steps keep walks the whole stack, so it is done when a step that keeps
    // something comes, and now and then for what undoing and redoing moved into older steps.
    const int index = m_stack.index();
    const bool kept = index > 0 && static_cast<const EditCommand *>(m_stack.command(index - 1))->keptBytes() > 0;
    if (keeps || kept || ++m_pushesSinceCheck >= 64) {
        m_pushesSinceCheck = 0;
        keepWithinBudget();
    }
    reportState();
    emit changed();
}

void EditHistory::keepWithinBudget()
{
    qsizetype total = keptBytes();
    // The newest step stays whole, so the last change can always be undone.
    for (int i = 0; total > m_budget && i < m_stack.index() - 1; ++i) {
        auto *command = const_cast<EditCommand *>(static_cast<const EditCommand *>(m_stack.command(i)));
        if (command->hasExpired())
            continue;
        total -= command->keptBytes();
        command->expire();
    }
}

void EditHistory::reportState()
{
    const bool undo = canUndo();
    const bool redo = canRedo();
    if (undo != m_couldUndo) {
        m_couldUndo = undo;
        emit canUndoChanged(undo);
    }
    if (redo != m_couldRedo) {
        m_couldRedo = redo;
        emit canRedoChanged(redo);
    }
}

void EditHistory::addMarker(MarkerClass c, std::int32_t x, std::int32_t y)
{
    push(new AddMarkerCommand(m_ws, c, x, y));
}

void EditHistory::removeLastMarker()
{
    push(new RemoveMarkerCommand(m_ws, 0));
}

void EditHistory::removeMarkerAt(int index)
{
    if (index >= 1)
        push(new RemoveMarkerCommand(m_ws, index));
}

void EditHistory::recordMove(int index, QPoint from, QPoint to)
{
    push(new MoveMarkerCommand(m_ws, index, from, to));
}

void EditHistory::resizeMarkers(std::int32_t size)
{
    push(new ResizeCommand(m_ws, m_ws.store.markerSize(), size));
}

void EditHistory::clearMarkers()
{
    push(new ClearMarkersCommand(m_ws));
}

void EditHistory::setMarkerClass(int index, MarkerClass c)
{
    push(new SetClassCommand(m_ws, index, c));
}

void EditHistory::recordImport(const std::function<void()> &import)
{
    const int from = m_ws.store.markerCount();
    try {
        import();
    } catch (...) {
        push(new ImportCommand(m_ws, from));
        throw;
    }
    push(new ImportCommand(m_ws, from));
}

void EditHistory::openMask(const QImage &mask)
{
    if (!mask.isNull())
        push(new StaticLayerCommand(m_ws, mask));
}

void EditHistory::clearStaticMarkers()
{
    push(new StaticLayerCommand(m_ws, QImage()));
}

} // namespace spotra
