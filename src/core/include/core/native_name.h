#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

namespace spotra {

// File names as the system gives them are bytes; Qt turns them into text as UTF-8 and loses every
// byte that is not UTF-8 (each becomes U+FFFD, so the name no longer opens). The program keeps
// such names whole: a byte that is not part of valid UTF-8 stands in the text for itself as the
// lone surrogate U+DC80 + (byte - 0x80), as Python's "surrogateescape" does, and goes back to the
// same byte when the name is handed to the system. Valid UTF-8 reads as Qt reads it, so a name
// Qt can keep is the same text here.

// The text of a name as the system gives it; nativeName() gives the same bytes back.
QString nameFromNative(const QByteArrayView bytes);
// The bytes the system knows the name by: UTF-8, a kept byte as itself.
QByteArray nativeName(const QString &name);
// The local file a file: URL names, from the bytes of its path as the URL gives them (a dropped
// file's, or one named on the command line); Qt's toLocalFile() would take them as UTF-8.
QString nameFromFileUrl(const QUrl &url);
// The name as a person reads it: each kept byte as U+FFFD.
QString shownName(const QString &name);
// Whether the name has no kept byte, so that Qt's own file functions and any UTF-8 text (a
// settings file) hold it as it is.
bool isPlainName(const QString &name);

} // namespace spotra
