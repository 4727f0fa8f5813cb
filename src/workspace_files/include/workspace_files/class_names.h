#pragma once

#include "model/marker_class.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace spotra {

// The names the user gives the four classes ("Ki-67 positive"); an empty name leaves the class
// its letter alone. Every export writes them, and an import finds a class by its letter or name.
struct ClassNames {
    std::array<QString, MarkerClassCount> names;

    const QString &name(MarkerClass c) const { return names[size_t(classIndex(c))]; }
    void setName(MarkerClass c, const QString &name) { names[size_t(classIndex(c))] = name.trimmed(); }
    // The class's name, or its letter where it has none.
    QString nameOrLetter(MarkerClass c) const;
    // "R: Ki-67 positive", or "R" where the class has no name.
    QString heading(MarkerClass c) const;
    // The class a word stands for: a class letter (either case) first, then a name (compared
    // without regard to case); nothing when it is neither.
    std::optional<MarkerClass> classOf(QStringView word) const;
    bool isEmpty() const;

    bool operator==(const ClassNames &) const = default;
};

// The names as a small JSON object, {"R": "...", "G": "...", ...}, the empty ones left out.
QByteArray classNamesJson(const ClassNames &names);
// The names of such an object; a letter missing or not a string leaves that class unnamed.
// Nothing when the bytes are no JSON object.
std::optional<ClassNames> classNamesFromJson(const QByteArray &json);
// The names of "R=Ki-67 positive,G=negative" (a letter, "=", the name, separated by commas);
// nothing when a part has no class letter before its "=".
std::optional<ClassNames> classNamesFromList(const QString &list);

} // namespace spotra
