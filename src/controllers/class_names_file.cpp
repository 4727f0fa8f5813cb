/*
 * Loads and stores the names of the marker classes, for a study as a JSON file and for pictures
 * opened alone in the program's settings. Reading a study tries the folder its counts go to and
 * then, under conditions, the one inside the study folder; writing goes to the first alone. An
 * empty optional means that no usable names were found, while a read error is thrown.
 */
#include "controllers/class_names_file.h"

#include "controllers/settings_file.h"
#include "controllers/study.h"
#include "core/app_error.h"
#include "files/text_file.h"

#include <QDir>
#include <QFileInfo>

namespace spotra {

namespace {

// A names file holds four short names; anything larger is no file of ours.
constexpr qsizetype MaxNamesFileBytes = 64 * 1024;

QString settingsKey(MarkerClass c)
{
    // The class letter ends the key, so a class with the letter A would be kept under
    // classNames/A.
    return QStringLiteral("classNames/") + QLatin1Char(classLetter(c));
}

std::optional<ClassNames> readNamesFile(const QString &path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return std::nullopt;
    if (!plainFileRefusal(path).isEmpty())
        return std::nullopt;
    return namingFailuresAfter(path, [&]() -> std::optional<ClassNames> {
        TextFileReader file(path, LinkAtName::Refused);
        QByteArray bytes;
        char chunk[4096];
        while (const std::size_t n = file.read(chunk, sizeof chunk)) {
            // Tested before appending, so the buffer stays within the limit: a file of exactly
            // 65536 bytes is read, and one byte more yields no names.
            if (bytes.size() + qsizetype(n) > MaxNamesFileBytes)
                return std::nullopt;
            bytes.append(chunk, qsizetype(n));
        }
        file.close();
        return classNamesFromJson(bytes);
    });
}

} // namespace

std::optional<ClassNames> readStudyClassNames(const Study &study)
{
    const QString kept = QDir(study.countFolder()).filePath(QLatin1String(StudyClassNamesFile));
    // A names file here that is refused or holds no names counts as absent, so the search goes on
    // below.
    if (const auto names = readNamesFile(kept))
        return names;
    if (study.countsElsewhere() && !study.countFolderLeftAlone())
        return readNamesFile(QDir(study.folder()).filePath(QStringLiteral("spotra-counts/") +
                                                           QLatin1String(StudyClassNamesFile)));
    return std::nullopt;
}

void writeStudyClassNames(const Study &study, const ClassNames &names)
{
    QDir().mkpath(study.countFolder());
    replaceTextFile(QDir(study.countFolder()).filePath(QLatin1String(StudyClassNamesFile)), classNamesJson(names),
                    LinkAtName::Refused);
}

ClassNames defaultClassNames()
{
    const auto settings = openProgramSettings();
    ClassNames names;
    for (MarkerClass c : AllMarkerClasses)
        names.setName(c, settings->value(settingsKey(c)).toString());
    return names;
}

void setDefaultClassNames(const ClassNames &names)
{
    const auto settings = openProgramSettings();
    for (MarkerClass c : AllMarkerClasses) {
        // An empty name removes the key; defaultClassNames() reads a missing key as an empty
        // string, so the two agree.
        if (names.name(c).isEmpty())
            settings->remove(settingsKey(c));
        else
            settings->setValue(settingsKey(c), names.name(c));
    }
}

} // namespace spotra
