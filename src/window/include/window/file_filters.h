#pragma once

#include "window/prompts.h"
#include "workspace_files/picture_formats.h"

#include <QList>

namespace spotra {

// The entries of the window's file dialogs. The descriptions are in the user's language; the
// patterns are never translated, and those of pictures come from the list of picture formats.
QList<FileDialogFilter> dialogFilter(const QList<FileTypeEntry> &entries);

// Open image: every file, every picture format at once, then each format's entries.
QList<FileDialogFilter> pictureOpenFilter();
// Save image: each format's entries, the bitmap (the format it proposes) first.
QList<FileDialogFilter> pictureSaveFilter();
// The marker text dialogs: text files, then every file.
QList<FileDialogFilter> textFilter();
// The CSV tables: CSV files, then every file.
QList<FileDialogFilter> tableFilter();
// The mask's dialogs: the bitmap's save entry; every file, then the bitmap's open entry.
QList<FileDialogFilter> maskSaveFilter();
QList<FileDialogFilter> maskOpenFilter();

} // namespace spotra
