#pragma once

class QAction;
class QObject;

namespace spotra {

class EditHistory;

// The Edit menu's Undo and Redo of a history, as QUndoStack::createUndoAction() and
// createRedoAction() make them: the text names the step they would take ("&Undo add marker",
// "&Undo" alone when there is none), they are enabled while there is one, and they have the
// usual keys (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y). What a trigger does is the caller's to connect:
// the workspace's undo ends a drag first and reports the step.
QAction *createUndoAction(const EditHistory &history, QObject *parent);
QAction *createRedoAction(const EditHistory &history, QObject *parent);

} // namespace spotra
