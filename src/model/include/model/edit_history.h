#pragma once

#include "model/marker_class.h"

#include <QObject>
#include <QPoint>
#include <QUndoStack>

#include <cstdint>
#include <functional>

class QImage;

namespace spotra {

struct Workspace;

// One step of the edit history. What a step keeps to undo and redo itself counts against the
// history's byte budget; once the budget is spent, the oldest steps let go of what they keep and
// can no longer be undone.
class EditCommand : public QUndoCommand {
public:
    explicit EditCommand(Workspace &ws) : m_ws(ws) {}

    void undo() final;
    void redo() final;

    // Bytes kept for undoing and redoing, beyond the command itself.
    virtual qsizetype keptBytes() const { return 0; }
    bool hasExpired() const { return m_expired; }
    virtual bool touchesStaticLayer() const { return false; }
    // Lets go of what the step keeps; from now on undoing and redoing it change nothing.
    void expire();

protected:
    virtual void apply() = 0;
    virtual void revert() = 0;
    virtual void release() {}

    Workspace &m_ws;

private:
    bool m_expired = false;
};

// Every change to the markers and to the static markers as one undoable step, on Qt's undo
// stack. The stack's memory grows with its steps and stays bounded: at most StepLimit steps,
// and what they keep within the byte budget (the newest step is always kept whole).
class EditHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int StepLimit = 10000;
    static constexpr qsizetype DefaultByteBudget = qsizetype(256) << 20;

    explicit EditHistory(Workspace &ws, qsizetype byteBudget = DefaultByteBudget, QObject *parent = nullptr);

    QUndoStack &stack() { return m_stack; }
    const QUndoStack &stack() const { return m_stack; }

    // Whether the step before the current one can still be undone.
    bool canUndo() const;
    bool canRedo() const { return m_stack.canRedo(); }
    void undo();
    void redo();
    // Forgets every step (a picture was opened).
    void clear();
    // Bytes kept by the steps for undoing and redoing.
    qsizetype keptBytes() const;

    // The edits. Each does what the store operation of the same name does and records it; an
    // edit that changes nothing records nothing.
    void addMarker(MarkerClass c, std::int32_t x, std::int32_t y);
    void removeLastMarker();
    void removeMarkerAt(int index);
    // A finished drag: the marker at index went from one top-left to another.
    void recordMove(int index, QPoint from, QPoint to);
    // Consecutive size changes are one step.
    void resizeMarkers(std::int32_t size);
    void clearMarkers();
    void setMarkerClass(int index, MarkerClass c);
    // Runs an import, which appends markers to the store; whatever it appended is one step, also
    // when it ends in a failure, which is passed on.
    void recordImport(const std::function<void()> &import);
    // Draws the non-white pixels of a decoded mask onto the static layer.
    void openMask(const QImage &mask);
    void clearStaticMarkers();

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    // The markers or the static layer changed through a step, its undo or its redo.
    void changed();
    // An undo or a redo changed the static layer (the markers report through their store).
    void staticLayerChanged();

private:
    void push(EditCommand *command);
    void keepWithinBudget();
    void reportState();

    Workspace &m_ws;
    QUndoStack m_stack;
    qsizetype m_budget;
    int m_pushesSinceCheck = 0;
    bool m_couldUndo = false;
    bool m_couldRedo = false;
};

} // namespace spotra
