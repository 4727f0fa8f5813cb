#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace spotra {

// Where a file dialog starts: the folder it shows and the name it proposes there (either may be
// empty: the platform's own folder, no name).
struct DialogStart {
    QString folder;
    QString name;

    bool operator==(const DialogStart &) const = default;
};

// One entry of a file dialog's list of file types: its description in the user's language, and
// the name patterns it lists files by ("*.*": every file), shown after the description between
// brackets, separated by shownSeparator ("Bitmaps (*.bmp)", "TIFF image (*.tif *.tiff)").
struct FileDialogFilter {
    QString description;
    QStringList patterns;
    QChar shownSeparator = QLatin1Char(' ');

    // The entry as the dialog shows it.
    QString shown() const;
    bool operator==(const FileDialogFilter &) const = default;
};

// One of the window's file dialogs. It lives as long as the window and remembers the name and
// the filter entry last chosen. The entries are kept as they are rather than as Qt's name filters
// because they are chosen and remembered by their position, and the mask commands lend a dialog
// entries of their own and give them back; QtPrompts turns them into Qt's name filters when the
// dialog runs.
struct FileDialogState {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title = {};
    QList<FileDialogFilter> filters = {};
    int chosenFilter = 0;    // the index of the entry chosen in filters
    QString defaultExt = {}; // without the dot; empty for none
    bool overwritePrompt = false;
    bool preview = false;    // show a preview of the selected picture
    QString fileName = {};   // last chosen, proposed next time
    // Where the dialog starts while no name has been chosen in it; asked each time it runs so.
    std::function<DialogStart()> firstStart = {};
};

// Where the dialog starts this time: in the folder of the name last chosen, proposing that name,
// or, before any, where its firstStart says.
DialogStart startOf(const FileDialogState &dialog);

// Everything the window asks of the user. The window uses QtPrompts; tests answer through their own.
class Prompts {
public:
    virtual ~Prompts() = default;
    // Runs the dialog; on OK stores the chosen full path and filter entry in it and returns true.
    virtual bool runFileDialog(QWidget *parent, FileDialogState &dialog) = 0;
    // Runs a folder dialog starting at folder; on OK stores the chosen folder in it and returns true.
    virtual bool runFolderDialog(QWidget *parent, const QString &title, QString &folder) = 0;
    // The application's error box: the caption, an error icon, one OK button.
    virtual void errorBox(QWidget *parent, const QString &caption, const QString &text) = 0;
    // A plain message box with an OK button.
    virtual void messageBox(QWidget *parent, const QString &caption, const QString &text) = 0;
};

class QtPrompts : public Prompts {
public:
    bool runFileDialog(QWidget *parent, FileDialogState &dialog) override;
    bool runFolderDialog(QWidget *parent, const QString &title, QString &folder) override;
    void errorBox(QWidget *parent, const QString &caption, const QString &text) override;
    void messageBox(QWidget *parent, const QString &caption, const QString &text) override;
};

// The entry as a Qt name filter: what it shows, then its patterns between brackets (which the
// dialog hides). "*.*" becomes "*", since it means every file, also one without a dot in its name.
QString qtNameFilter(const FileDialogFilter &filter);

// The name with the default extension appended when its last component has no extension.
QString withDefaultExtension(const QString &name, const QString &defaultExt);

// The extension (without the dot) a name chosen in the dialog without one is completed with: for a
// save dialog, that of the chosen filter entry when the entry's first pattern names one ("*.jpg",
// "*.tif" of "*.tif;*.tiff"), as the platform's save dialogs do; else the dialog's default
// extension.
QString completionExtension(const FileDialogState &dialog);

// The name a dialog gives back for the one chosen in it: completed by completionExtension(),
// except that an open dialog keeps the name of a file that exists as it is.
QString chosenFileName(const FileDialogState &dialog, const QString &chosen);

} // namespace spotra
