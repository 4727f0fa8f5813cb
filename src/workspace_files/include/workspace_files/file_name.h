#pragma once

#include <QString>

namespace spotra {

// The extension of a file name: from the last "." of its last path component to the end,
// dot included; empty when that component has no dot. ASCII letters are turned to upper case.
QString upperExtension(const QString &name);

// Whether the name is read and written as a Windows bitmap (extension ".BMP" in any case).
bool isBitmapName(const QString &name);

} // namespace spotra
