/*
 * Keeps a newest-first list of paths in the settings, with no copy in memory: each change reads
 * the stored list, edits it and writes it back whole.
 */
#include "controllers/recent_list.h"

#include "controllers/settings_file.h"
#include "core/native_name.h"

#include <QDir>
#include <QFileInfo>

namespace spotra {

namespace {

const QString RecentKey = QStringLiteral("recent");

} // namespace

RecentList::RecentList(SettingsOpener open) : m_open(std::move(open)) {}

std::unique_ptr<QSettings> RecentList::settings() const
{
    return m_open ? m_open() : openProgramSettings();
}

QStringList RecentList::entries() const
{
    return settingsList(settings()->value(RecentKey), Limit);
}

void RecentList::add(const QString &path)
{
    const QString entry = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!isPlainName(entry))
        return;
    QStringList recent = entries();
    // Taken out before the trim, so adding a path again only moves it: A, B, C plus C gives C, A,
    // B.
    recent.removeAll(entry);
    recent.prepend(entry);
    while (recent.size() > Limit)
        recent.removeLast();
    settings()->setValue(RecentKey, recent);
}

void RecentList::remove(const QString &path)
{
    QStringList recent = entries();
    // Compares the exact text, without the cleaning add() does: pass an entry as entries()
    // returned it.
    recent.removeAll(path);
    settings()->setValue(RecentKey, recent);
}

std::optional<RecentList::Entry> RecentList::entryAt(const QString &path)
{
    const QFileInfo info(path);
    // A link whose target is missing counts as gone too.
    if (!info.exists()) {
        remove(path);
        return std::nullopt;
    }
    // Whatever is no folder passes as a picture; its content is not looked at.
    return info.isDir() ? Entry::Folder : Entry::Picture;
}

AppError RecentList::entryGone(const QString &path)
{
    return AppError(tr("%1 is no longer there; it has been removed from the recent list").arg(path));
}

} // namespace spotra
