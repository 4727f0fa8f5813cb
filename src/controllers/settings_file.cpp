#include "controllers/settings_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace spotra {

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/')
        + QLatin1String(ApplicationName) + QStringLiteral(".conf");
}

QString startedProgramName()
{
    // As Qt names an application that names itself not: the last part of argv[0].
    return QCoreApplication::arguments().value(0).section(QLatin1Char('/'), -1);
}

QString dataFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + startedProgramName();
}

bool isSafeSettingsFile(const QString &path)
{
    const QFileInfo info(path); // follows links
    if (!info.exists())
        return !info.isSymLink(); // a link to nothing could be made to point anywhere
    return info.isFile() && info.size() <= MaxSettingsFileBytes;
}

std::unique_ptr<QSettings> openProgramSettings()
{
    const QString path = settingsFilePath();
    if (isSafeSettingsFile(path))
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    static QTemporaryDir session;
    return std::make_unique<QSettings>(session.isValid() ? session.filePath(QStringLiteral("Spotra.conf")) : QString(),
                                       QSettings::IniFormat);
}

QStringList settingsList(const QVariant &value, int limit)
{
    // One entry reads back as a string, more as a list.
    QStringList list = value.typeId() == QMetaType::QString ? QStringList{value.toString()} : value.toStringList();
    list.removeAll(QString());
    if (list.size() > limit)
        list.resize(std::max(limit, 0));
    return list;
}

} // namespace spotra
