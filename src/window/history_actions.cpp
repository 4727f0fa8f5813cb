/*
 * Makes the Undo and Redo actions and ties each to an EditHistory. An action first reads its text
 * and enabled state from the history, then follows the history's change signals.
 */
#include "window/history_actions.h"

#include "model/edit_history.h"

#include <QAction>
#include <QCoreApplication>

namespace spotra {

namespace {

QString actionText(const char *action, const QString &step)
{
    const QString text = QCoreApplication::translate("spotra::HistoryActions", action);
    return step.isEmpty() ? text : text + QLatin1Char(' ') + step;
}

} // namespace

QAction *createUndoAction(const EditHistory &history, QObject *parent)
{
    auto *action = new QAction(actionText(QT_TRANSLATE_NOOP("spotra::HistoryActions", "&Undo"), history.undoText()), parent);
    action->setObjectName(QStringLiteral("undoAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The signal reports later changes only, so the state at creation is read here; a new QAction
    // starts enabled even when the history is empty.
    action->setEnabled(history.canUndo());
    QObject::connect(&history, &EditHistory::canUndoChanged, action, &QAction::setEnabled);
    // Passing action as the context drops the connection when the action is deleted, so the
    // captured pointer cannot dangle.
    QObject::connect(&history, &EditHistory::undoTextChanged, action, [action](const QString &step) {
        action->setText(actionText(QT_TRANSLATE_NOOP("spotra::HistoryActions", "&Undo"), step));
    });
    return action;
}

QAction *createRedoAction(const EditHistory &history, QObject *parent)
{
    auto *action = new QAction(actionText(QT_TRANSLATE_NOOP("spotra::HistoryActions", "&Redo"), history.redoText()), parent);
    action->setObjectName(QStringLiteral("redoAction"));
    // The first key is the primary one, which menus show beside the text.
    action->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    action->setEnabled(history.canRedo());
    QObject::connect(&history, &EditHistory::canRedoChanged, action, &QAction::setEnabled);
    QObject::connect(&history, &EditHistory::redoTextChanged, action, [action](const QString &step) {
        action->setText(actionText(QT_TRANSLATE_NOOP("spotra::HistoryActions", "&Redo"), step));
    });
    return action;
}

} // namespace spotra
