#pragma once

#include "window/prompts.h"

#include <QGuiApplication>

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace spotra {

// A dialog's entries in one line, "shown|patterns|shown|patterns" (the patterns joined by ';'),
// to compare them whole.
inline QString filterText(const QList<FileDialogFilter> &filters)
{
    QStringList parts;
    for (const FileDialogFilter &f : filters)
        parts << f.shown() << f.patterns.join(QLatin1Char(';'));
    return parts.join(QLatin1Char('|'));
}

// Answers the window's dialogs from a queue (a name, or nothing for Cancel) and records every
// dialog and message box it was shown.
class TestPrompts : public Prompts {
public:
    struct Shown {
        QString title, filter; // the filter as filterText() gives it
        QString proposedName; // the full name the dialog proposes, or empty
        int chosenFilter;
        QString folder;       // the folder the dialog starts in, or empty for the platform's own
    };
    struct Answer {
        QString name;
        std::optional<int> chosenFilter = {}; // the index of the filter entry chosen; none leaves the dialog's own
    };
    std::deque<std::optional<Answer>> answers;
    QList<Shown> dialogs;
    QList<QPair<QString, QString>> errors;   // caption, text
    QList<QPair<QString, QString>> messages; // caption, text
    // Runs once a dialog is answered with a name, before the command goes on: the moment the
    // file system may change behind the program's back.
    std::function<void()> afterAnswer;
    // Error boxes that came up while the wait cursor was still shown.
    int errorsUnderBusyCursor = 0;

    void answer(const QString &name, std::optional<int> chosenFilter = {}) { answers.push_back(Answer{name, chosenFilter}); }
    void cancel() { answers.push_back(std::nullopt); }

    bool runFileDialog(QWidget *, FileDialogState &dialog) override
    {
        const DialogStart start = startOf(dialog);
        const QString proposed = start.name.isEmpty() ? QString() : start.folder + QLatin1Char('/') + start.name;
        dialogs.append({dialog.title, filterText(dialog.filters), proposed, dialog.chosenFilter, start.folder});
        if (answers.empty())
            return false;
        const std::optional<Answer> a = answers.front();
        answers.pop_front();
        if (!a)
            return false;
        if (a->chosenFilter)
            dialog.chosenFilter = *a->chosenFilter;
        dialog.fileName = chosenFileName(dialog, a->name);
        if (afterAnswer)
            afterAnswer();
        return true;
    }
    // Folder dialogs take their answers from the same queue and are recorded with the folder
    // they start at as the proposed name.
    bool runFolderDialog(QWidget *, const QString &title, QString &folder) override
    {
        dialogs.append({title, QString(), folder, 0, folder});
        if (answers.empty())
            return false;
        const std::optional<Answer> a = answers.front();
        answers.pop_front();
        if (!a)
            return false;
        folder = a->name;
        return true;
    }
    void errorBox(QWidget *, const QString &caption, const QString &text) override
    {
        errors.append({caption, text});
        if (QGuiApplication::overrideCursor())
            ++errorsUnderBusyCursor;
    }
    void messageBox(QWidget *, const QString &caption, const QString &text) override { messages.append({caption, text}); }
};

} // namespace spotra
