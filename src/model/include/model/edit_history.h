#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <memory>

namespace spotra {

// One change of the edit history, done and undone on the state it was made for. A step is made
// with everything it needs, so that its first redo is like any other.
class EditStep {
public:
    virtual ~EditStep() = default;

    // What the step does, as the Edit menu names it ("add marker").
    virtual QString text() const = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
    // Bytes kept for undoing and redoing, beyond the step itself.
    virtual qsizetype keptBytes() const { return 0; }
    // Takes next, just done after this step, into this one when the two are one change (a run of
    // size changes); true when it did.
    virtual bool absorb(const EditStep &next);
    // Whether the step, absorbed steps included, leaves everything as it found it.
    virtual bool changesNothing() const { return false; }
};

// The steps of the edit history, in the way a paint program keeps them: the newest on top, at most
// StepLimit of them, and what they keep within a byte budget. Past either limit the oldest steps
// are dropped, so undoing stops before them; the newest step is always kept.
class EditHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int StepLimit = 10000;
    static constexpr qsizetype DefaultByteBudget = qsizetype(256) << 20;

    explicit EditHistory(qsizetype byteBudget = DefaultByteBudget, QObject *parent = nullptr);
    ~EditHistory() override;

    // Does the step and keeps it as the newest, dropping the steps undone before it. A step whose
    // first redo fails is not kept (the failure is passed on), nor one that changes nothing.
    void push(std::unique_ptr<EditStep> step);
    // Undoes the newest step done, or redoes the oldest undone; returns it, or null when there
    // was none.
    const EditStep *undo();
    const EditStep *redo();
    // Forgets every step.
    void clear();

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // What undoing or redoing would do ("add marker"), empty when nothing.
    QString undoText() const;
    QString redoText() const;
    int count() const { return int(m_steps.size()); }
    // The steps that can be undone, in a row from the newest done.
    int undoableCount() const { return int(m_done); }
    // Bytes kept by the steps for undoing and redoing.
    qsizetype keptBytes() const;

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void undoTextChanged(const QString &text);
    void redoTextChanged(const QString &text);

private:
    void dropUndone();
    void keepWithinLimits();
    void reportState();

    std::deque<std::unique_ptr<EditStep>> m_steps;
    size_t m_done = 0; // steps done: the first m_done of m_steps
    qsizetype m_budget;
    bool m_couldUndo = false;
    bool m_couldRedo = false;
    QString m_undoText, m_redoText;
};

} // namespace spotra
