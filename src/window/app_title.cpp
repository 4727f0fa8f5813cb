/*
 * Cuts a title out of a program path with plain string steps; a file name that begins with a dot
 * gives an empty title.
 */
#include "window/app_title.h"

namespace spotra {

QString applicationTitle(const QString &programPath)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole string.
    QString name = programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

} // namespace spotra
