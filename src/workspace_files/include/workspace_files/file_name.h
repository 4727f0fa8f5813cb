#pragma once

#include <QString>

namespace spotra {

// The extension of a file name: from the last "." of its last path component to the end,
// dot included; empty when that component has no dot. ASCII letters are turned to upper case.
QString upperExtension(const QString &name);

// Whether the name is a Windows bitmap's (extension ".BMP" in any case), the one format a mask is
// read from and saved in.
bool isBitmapName(const QString &name);

} // namespace spotra
