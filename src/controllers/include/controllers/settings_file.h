#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace spotra {

// The largest settings file the program reads: its own holds a few kilobytes.
inline constexpr qint64 MaxSettingsFileBytes = 1024 * 1024;

// The application's name, which main() gives QCoreApplication (and no organisation name), so that
// Qt's places for the program's files are named after it.
inline constexpr char ApplicationName[] = "Spotra";

// Where the program keeps its settings: Spotra.conf in the application's configuration folder,
// Spotra in the user's configuration folder.
QString settingsFilePath();

// The name the program was started under: the program file's name as the command gave it.
QString startedProgramName();

// The program's data folder (the recovery files, the counts of a study whose folder cannot be
// written): in the user's data folder, named after the program file, whatever the application's
// name, so that a program file of another name keeps its counts apart.
QString dataFolderPath();

// Whether the file at path may be read and written as settings: there is none yet, or it is a
// regular file (also through a link) of at most MaxSettingsFileBytes. A FIFO would block the reader
// until some other program writes into it, a device may never end, a huge file takes long to read:
// such a file is left alone.
bool isSafeSettingsFile(const QString &path);

// The program's settings (the recent pictures and folders, the window's place). Where the settings
// file is not safe, the settings of this session are kept apart (in a temporary file that goes with
// the program) and the user's file is neither read nor written.
std::unique_ptr<QSettings> openProgramSettings();

// A list read from the settings as text entries, at most limit of them (the first ones).
QStringList settingsList(const QVariant &value, int limit);

} // namespace spotra
