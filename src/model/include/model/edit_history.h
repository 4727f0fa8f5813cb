#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>

namespace spotra {

// What a step changes besides the marker store (which reports its own changes), so that whoever
// does, undoes or redoes it knows what to report.
enum class StepTouch {
    Markers = 0x1,
    StaticLayer = 0x2,
    Levels = 0x4, // the levels the picture is shown through, and so the shown picture
    Regions = 0x8, // the regions drawn on the picture
    Scale = 0x10,  // the size of the picture's pixels
};
Q_DECLARE_FLAGS(StepTouches, StepTouch)
Q_DECLARE_OPERATORS_FOR_FLAGS(StepTouches)

// One change of the edit history, in the shape of QUndoCommand: done (redo) and undone on the
// state it was made for, named by its text ("add marker"). A step is made with everything it
// needs, so that its first redo is like any other.
class EditStep {
public:
    explicit EditStep(const QString &text = {}, StepTouches touches = {}) : m_text(text), m_touches(touches) {}
    virtual ~EditStep() = default;

    // What the step does, as the Edit menu names it.
    QString text() const { return m_text; }
    StepTouches touches() const { return m_touches; }
    virtual void redo() = 0;
    virtual void undo() = 0;
    // Steps of one id other than -1 may merge (see mergeWith).
    virtual int id() const { return -1; }
    // Takes other, of the same id and just done after this step, into this one when the two are
    // one change (a run of size changes); true when it did.
    virtual bool mergeWith(const EditStep *other);
    // Whether the step, merged steps included, leaves everything as it found it: such a step is
    // not kept.
    bool isObsolete() const { return m_obsolete; }
    // Bytes kept for undoing and redoing, beyond the step itself.
    virtual qsizetype keptBytes() const { return 0; }

protected:
    void setObsolete(bool obsolete) { m_obsolete = obsolete; }

private:
    QString m_text;
    StepTouches m_touches;
    bool m_obsolete = false;
};

// The steps of the edit history, with QUndoStack's names, and kept the way a paint program keeps
// them: the newest on top, at most StepLimit of them, and what they keep within a byte budget
// (which QUndoStack has no notion of). Past either limit the oldest steps are dropped, so undoing
// stops before them; the newest step is always kept.
class EditHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int StepLimit = 10000;
    static constexpr qsizetype DefaultByteBudget = qsizetype(256) << 20;

    explicit EditHistory(qsizetype byteBudget = DefaultByteBudget, QObject *parent = nullptr);
    ~EditHistory() override;

    // Does the step and keeps it as the newest, dropping the steps undone before it; a step of the
    // newest one's id is merged into it, unless the history is clean (the clean state stays one
    // step away). A step whose first redo fails is not kept (the failure is passed on), nor an
    // obsolete one; a merge that leaves the newest step obsolete drops it.
    void push(std::unique_ptr<EditStep> step);
    // Undoes the newest step done, or redoes the oldest undone; returns it, or null when there
    // was none.
    const EditStep *undo();
    const EditStep *redo();
    // Forgets every step; the history is clean.
    void clear();

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_steps.size(); }
    // What undoing or redoing would do ("add marker"), empty when nothing.
    QString undoText() const;
    QString redoText() const;
    int count() const { return int(m_steps.size()); }
    // The steps done, the first index() of count(): those that can be undone.
    int index() const { return int(m_index); }
    // Bytes kept by the steps for undoing and redoing.
    qsizetype keptBytes() const;

    // The clean state, as QUndoStack has it: the state the work was last kept in (written to a
    // file). setClean() makes the present state the clean one; undoing or redoing back to it makes
    // the history clean again. cleanIndex() is the index() of that state, or -1 when no undo or
    // redo reaches it any more (its steps were dropped, or undone and replaced by a new one).
    void setClean();
    bool isClean() const { return m_clean == qsizetype(m_index); }
    int cleanIndex() const { return int(m_clean); }

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void undoTextChanged(const QString &undoText);
    void redoTextChanged(const QString &redoText);
    void cleanChanged(bool clean);

private:
    void dropUndone();
    void keepWithinLimits();
    void reportState();

    std::deque<std::unique_ptr<EditStep>> m_steps;
    size_t m_index = 0; // steps done: the first m_index of m_steps
    qsizetype m_budget;
    bool m_couldUndo = false;
    bool m_couldRedo = false;
    qsizetype m_clean = 0; // the index() of the clean state, -1 for none
    bool m_wasClean = true;
    QString m_undoText, m_redoText;
};

} // namespace spotra
