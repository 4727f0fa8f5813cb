#pragma once

#include <QString>

namespace spotra {

// libtiff's description of a failure, in plain words where its meaning is known ("Sanity check
// on directory count failed, ..." says that the file's header points at no picture description);
// as libtiff put it otherwise.
QString plainTiffLibraryWords(const char *libraryText);

} // namespace spotra
