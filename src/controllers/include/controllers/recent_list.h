#pragma once

#include "core/app_error.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace spotra {

// The pictures and folders opened lately, newest first, at most Limit of them, kept in the
// program's settings as absolute, clean paths.
class RecentList {
    Q_DECLARE_TR_FUNCTIONS(spotra::RecentList)

public:
    static constexpr int Limit = 10;
    // Opens the settings the list is kept in (openProgramSettings() where it is empty).
    using SettingsOpener = std::function<std::unique_ptr<QSettings>()>;

    explicit RecentList(SettingsOpener open = {});

    QStringList entries() const;
    // Puts the path at the top, once; the oldest beyond Limit go. A name whose bytes are not UTF-8
    // is not kept (the settings file is UTF-8 text: it would come back as another name).
    void add(const QString &path);
    void remove(const QString &path);

    // What an entry names, as it is on disk now.
    enum class Entry { Picture, Folder };
    // What the entry at path is now; none for an entry no longer there, which is taken out of the
    // list.
    std::optional<Entry> entryAt(const QString &path);
    // The message for an entry found gone.
    static AppError entryGone(const QString &path);

private:
    std::unique_ptr<QSettings> settings() const;

    SettingsOpener m_open;
};

} // namespace spotra
