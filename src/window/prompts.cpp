/*
 * Runs modal file, folder and message dialogs built from Qt's own widgets. A file dialog is driven
 * by a FileDialogState, which supplies the filters, starting place and extension, and takes back
 * the chosen filter and file name only on acceptance. The helpers ahead of it work out names and
 * extensions without showing anything; the dialog uses them both to set itself up and to complete
 * the accepted name.
 */
#include "window/prompts.h"

#include "window/picture_preview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QRegularExpression>

#include <optional>

namespace spotra {

QString FileDialogFilter::shown() const
{
    return description + QStringLiteral(" (") + patterns.join(shownSeparator) + QLatin1Char(')');
}

// Qt reads the patterns from the last bracketed group, so the shown text keeps its own brackets
// and a space-separated group follows: "All (*.*)" becomes "All (*.*) (*)". Taken literally, "*.*"
// would hide names without a dot.
QString qtNameFilter(const FileDialogFilter &filter)
{
    QStringList patterns = filter.patterns;
    for (QString &pattern : patterns)
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
    return filter.shown() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString withDefaultExtension(const QString &name, const QString &defaultExt)
{
    if (defaultExt.isEmpty() || name.isEmpty())
        return name;
    // Only the part after the last slash counts, so a dot in a folder name does not pass for an
    // extension: "/a.b/scan" with "txt" gives "/a.b/scan.txt", while "scan.old" and "/a.b/" stay
    // as they are.
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.isEmpty() || last.contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + defaultExt;
}

DialogStart startOf(const FileDialogState &dialog)
{
    // An earlier file name takes precedence; firstStart is called only while there is none, and
    // may be unset.
    if (!dialog.fileName.isEmpty()) {
        const QFileInfo last(dialog.fileName);
        return {last.absolutePath(), last.fileName()};
    }
    return dialog.firstStart ? dialog.firstStart() : DialogStart{};
}

QString completionExtension(const FileDialogState &dialog)
{
    if (dialog.kind != FileDialogState::Kind::Save)
        return dialog.defaultExt;
    if (dialog.chosenFilter < 0 || dialog.chosenFilter >= dialog.filters.size()
        || dialog.filters[dialog.chosenFilter].patterns.isEmpty())
        return dialog.defaultExt;
    // The first pattern, when it is "*.ext" with an extension of plain characters; "*.*" or "*"
    // say nothing.
    static const QRegularExpression oneExtension(QStringLiteral("^\\*\\.([^*?\\[\\];./]+)$"));
    // "*.csv" yields "csv"; "*.tar.gz" and "*.jp?g" do not match and fall back to the default
    // extension.
    const QRegularExpressionMatch match = oneExtension.match(dialog.filters[dialog.chosenFilter].patterns.constFirst().trimmed());
    return match.hasMatch() ? match.captured(1) : dialog.defaultExt;
}

QString chosenFileName(const FileDialogState &dialog, const QString &chosen)
{
    // An existing file "notes" is opened as named; if there is none, the name is completed, for
    // example to "notes.txt".
    if (dialog.kind == FileDialogState::Kind::Open && QFileInfo::exists(chosen))
        return chosen;
    return withDefaultExtension(chosen, completionExtension(dialog));
}

bool QtPrompts::runFileDialog(QWidget *parent, FileDialogState &state)
{
    QFileDialog dialog(parent, state.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(state.kind == FileDialogState::Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Accepts names that do not exist yet, so that an open dialog can return a bare name for
    // completion.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !state.overwritePrompt);
    dialog.setSizeGripEnabled(true);
    QStringList qtFilters;
    for (const FileDialogFilter &f : state.filters)
        qtFilters << qtNameFilter(f);
    dialog.setNameFilters(qtFilters);
    if (state.chosenFilter >= 0 && state.chosenFilter < qtFilters.size())
        dialog.selectNameFilter(qtFilters[state.chosenFilter]);
    // With the details hidden, Qt names the chosen entry by what it shows alone.
    auto entryIndex = [&](const QString &chosenFilter) -> std::optional<int> {
        // The full filter text is tried first, then the shown text alone; among equal entries the
        // first wins.
        for (qsizetype i = 0; i < qtFilters.size(); ++i)
            if (qtFilters[i] == chosenFilter)
                return int(i);
        for (qsizetype i = 0; i < state.filters.size(); ++i)
            if (state.filters[i].shown() == chosenFilter)
                return int(i);
        return std::nullopt;
    };
    // An open dialog completes a name only when no file has it (chosenFileName), so Qt, which
    // would complete it always, is not told the extension. A save dialog completes a bare name
    // with the chosen entry's extension, and Qt asks about replacing the completed name.
    if (state.kind == FileDialogState::Kind::Save) {
        dialog.setDefaultSuffix(completionExtension(state));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &chosenFilter) {
            // Works on a copy, so cancelling leaves the caller's chosen filter untouched.
            FileDialogState entry = state;
            if (const std::optional<int> chosen = entryIndex(chosenFilter))
                entry.chosenFilter = *chosen;
            dialog.setDefaultSuffix(completionExtension(entry));
        });
    }
    const DialogStart start = startOf(state);
    // The folder is set before the name, which is bare and is looked up in the folder on show.
    if (!start.folder.isEmpty())
        dialog.setDirectory(start.folder);
    if (!start.name.isEmpty())
        dialog.selectFile(start.name);
    PicturePreview *preview = nullptr;
    if (state.preview) {
        // Relies on the grid layout of Qt's own dialog; without one the dialog simply runs with no
        // preview. The new column spans every existing row, and the dialog owns the widget.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            preview = new PicturePreview(&dialog);
            grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
            QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::showFile);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Must precede chosenFileName, which takes a save dialog's extension from the chosen filter.
    if (const std::optional<int> chosen = entryIndex(dialog.selectedNameFilter()))
        state.chosenFilter = *chosen;
    state.fileName = chosenFileName(state, dialog.selectedFiles().constFirst());
    return true;
}

// The folder is both the starting place and the result; it keeps its value when the dialog is
// cancelled.
bool QtPrompts::runFolderDialog(QWidget *parent, const QString &title, QString &folder)
{
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setSizeGripEnabled(true);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().constFirst();
    return true;
}

void QtPrompts::errorBox(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtPrompts::messageBox(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace spotra
