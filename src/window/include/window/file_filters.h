#pragma once

#include "workspace_files/picture_formats.h"

#include <QList>
#include <QString>

namespace spotra {

// The filters of the window's file dialogs, in the form FileDialogState keeps them: "description
// (patterns)|patterns" for each entry. The descriptions are in the user's language; the patterns
// are never translated, and those of pictures come from the list of picture formats.
QString dialogFilter(const QList<FileTypeEntry> &entries);

// Open image: every file, every picture format at once, then each format's entries.
QString pictureOpenFilter();
// Save image: each format's entries, the bitmap (the format it proposes) first.
QString pictureSaveFilter();
// The marker text dialogs: text files, then every file.
QString textFilter();
// The CSV tables: CSV files, then every file.
QString tableFilter();
// The mask's dialogs: the bitmap's save entry; every file, then the bitmap's open entry.
QString maskSaveFilter();
QString maskOpenFilter();

} // namespace spotra
