/*
 * Runs edits and keeps them as an undo list. Steps before m_index are done and those from it on
 * are undone, so undo and redo run one step and shift the index. A push applies its step, drops
 * the undone ones, then merges or appends. Changes to the list or index end in reportState, which
 * emits signals for what differs from the last report.
 */
#include "model/edit_history.h"

#include <numeric>

namespace spotra {

bool EditStep::mergeWith(const EditStep *)
{
    return false;
}

EditHistory::EditHistory(qsizetype byteBudget, QObject *parent) : QObject(parent), m_budget(byteBudget) {}

EditHistory::~EditHistory() = default;

void EditHistory::push(std::unique_ptr<EditStep> step)
{
    // Run before anything is measured: a step may take in the data it keeps only during redo, and
    // keepWithinLimits counts those bytes.
    step->redo();
    dropUndone();
    EditStep *newest = m_index > 0 ? m_steps[m_index - 1].get() : nullptr;
    // Merged into the step that led to the clean state, a change could not be undone back to it.
    if (newest && !isClean() && newest->id() != -1 && newest->id() == step->id() && newest->mergeWith(step.get())) {
        // A merge can cancel out, as when sizes go 10 to 12 and back to 10. With the clean state
        // at 3 and m_index at 4, erasing the step returns to 3, the clean state.
        if (newest->isObsolete()) {
            m_steps.erase(m_steps.begin() + std::ptrdiff_t(m_index - 1));
            --m_index;
        }
    } else if (!step->isObsolete()) {
        m_steps.push_back(std::move(step));
        ++m_index;
        keepWithinLimits();
    }
    reportState();
}

const EditStep *EditHistory::undo()
{
    if (!canUndo())
        return nullptr;
    EditStep *step = m_steps[m_index - 1].get();
    step->undo();
    --m_index;
    reportState();
    return step;
}

const EditStep *EditHistory::redo()
{
    if (!canRedo())
        return nullptr;
    EditStep *step = m_steps[m_index].get();
    step->redo();
    ++m_index;
    reportState();
    return step;
}

void EditHistory::clear()
{
    m_steps.clear();
    m_index = 0;
    m_clean = 0;
    reportState();
}

void EditHistory::setClean()
{
    m_clean = qsizetype(m_index);
    reportState();
}

QString EditHistory::undoText() const
{
    return canUndo() ? m_steps[m_index - 1]->text() : QString();
}

QString EditHistory::redoText() const
{
    return canRedo() ? m_steps[m_index]->text() : QString();
}

qsizetype EditHistory::keptBytes() const
{
    return std::accumulate(m_steps.begin(), m_steps.end(), qsizetype(0),
                           [](qsizetype sum, const std::unique_ptr<EditStep> &s) { return sum + s->keptBytes(); });
}

void EditHistory::dropUndone()
{
    // Must precede the erase; -1 matches no index, so later pushes cannot reach a false clean
    // state.
    if (m_clean > qsizetype(m_index)) // its state was among those undone
        m_clean = -1;
    m_steps.erase(m_steps.begin() + std::ptrdiff_t(m_index), m_steps.end());
}

void EditHistory::keepWithinLimits()
{
    // Only done steps remain here; the newest stays whatever it keeps.
    qsizetype total = keptBytes();
    while (m_steps.size() > 1 && (m_steps.size() > size_t(StepLimit) || total > m_budget)) {
        total -= m_steps.front()->keptBytes();
        m_steps.pop_front();
        --m_index;
        // Indexes shift down by one with the front step: a clean state at 2 becomes 1, and one at
        // 0 becomes -1, out of reach.
        if (m_clean >= 0) // the state before the oldest step is gone with it
            --m_clean;
    }
}

void EditHistory::reportState()
{
    const bool undo = canUndo();
    const bool redo = canRedo();
    // The remembered value is updated before the signal, so a slot that calls back in does not
    // trigger the same report again.
    if (undo != m_couldUndo) {
        m_couldUndo = undo;
        emit canUndoChanged(undo);
    }
    if (redo != m_couldRedo) {
        m_couldRedo = redo;
        emit canRedoChanged(redo);
    }
    const QString undoNow = undoText();
    if (undoNow != m_undoText) {
        m_undoText = undoNow;
        emit undoTextChanged(undoNow);
    }
    const QString redoNow = redoText();
    if (redoNow != m_redoText) {
        m_redoText = redoNow;
        emit redoTextChanged(redoNow);
    }
    if (isClean() != m_wasClean) {
        m_wasClean = isClean();
        emit cleanChanged(m_wasClean);
    }
}

} // namespace spotra
