/*
 * Lists a folder's pictures with the marker counts kept for them in text files, and takes a
 * workspace through them one by one. Study holds the rows, decides where a count is read and
 * written, and follows pictures that come, go or are renamed. StudySession ties one row to the
 * open picture, writes its changed count before another is opened, and refreshes the rows when a
 * watched folder changes. Counts go into the study's own count folder if it can be written, else
 * under the data root. A row's index holds until the next refresh.
 */
#include "workspace_files/study.h"

#include "core/app_error.h"
#include "core/native_name.h"
#include "files/text_file.h"
#include "model/workspace.h"
#include "workspace_files/csv_text.h"
#include "workspace_files/file_name.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"
#include "workspace_files/recovery_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace spotra {

namespace {

// ASCII digits only, unlike QChar::isDigit, so that comparing two digits by code also compares
// their values, which naturalLess relies on.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether the folder may be written by this process (its effective user, as the writes will be).
bool writableFolder(const QString &path)
{
    // Making a file in a folder takes search permission as well as write permission.
    return ::eaccess(nativeName(path).constData(), W_OK | X_OK) == 0;
}

// The file checks below take the name's own bytes: Qt's would lose those that are not UTF-8.
bool exists(const QString &path)
{
    // stat follows links, so a link whose target is missing counts as not there.
    struct stat st;
    return ::stat(nativeName(path).constData(), &st) == 0;
}

bool isFile(const QString &path)
{
    struct stat st;
    return ::stat(nativeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names of the folder's files (and links to files), as the system gives them; Qt's listing
// leaves out every name that is not UTF-8.
QStringList fileNamesIn(const QString &folder)
{
    QStringList names;
    // A folder that cannot be opened gives an empty list, which is also the answer for a count
    // folder not made yet.
    DIR *dir = ::opendir(nativeName(folder).constData());
    if (!dir)
        return names;
    // Belongs to dir and goes with closedir. With it fstatat looks names up in the open folder
    // itself, and the flag 0 makes it follow links.
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            names.append(nameFromNative(name));
    }
    ::closedir(dir);
    return names;
}

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The study's own folder under the data root: the folder's name and a digest of its full path, so
// that two studies of one name never share their counts.
QString elsewhereFolder(const QString &dataRoot, const QString &folder)
{
    // Twelve hex digits, so "/data/mice" becomes "studies/mice-" and those digits under the data
    // root. Counts are found again by this name: with another form of it, those already kept there
    // would no longer be seen.
    const QByteArray digest = QCryptographicHash::hash(nativeName(folder), QCryptographicHash::Sha256).toHex().left(12);
    QString name = QFileInfo(folder).fileName();
    // The path "/" has no last part to take a name from.
    if (name.isEmpty())
        name = QStringLiteral("root");
    return dataRoot + QStringLiteral("/studies/") + name + QLatin1Char('-') + QString::fromLatin1(digest);
}

// The file's identity (see StudyPicture::identity); unknown when it cannot be told.
StudyPicture::FileIdentity identityOf(const QString &path)
{
    struct stat st;
    if (::stat(nativeName(path).constData(), &st) != 0)
        return {};
    // Device, inode, size and modification time in nanoseconds. Renaming a file within its file
    // system leaves these as they are, which is how refresh() knows a picture under its new name.
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool rowLess(const StudyPicture &a, const StudyPicture &b)
{
    return naturalLess(a.name, b.name);
}

} // namespace

// Orders names as people number them: in "img9" and "img10" the runs "9" and "10" have lengths 1
// and 2, so "img9" comes first. Runs are never turned into numbers, so a run of any length is
// compared without overflow.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the runs' values: without their leading zeros, the longer run is larger, and
            // runs of one length compare digit by digit.
            qsizetype ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            qsizetype is = i, js = j;
            // Stops before the last digit, so "000" keeps one "0" and still counts as a run of
            // length 1.
            while (is + 1 < ie && a[is] == QLatin1Char('0'))
                ++is;
            while (js + 1 < je && b[js] == QLatin1Char('0'))
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js;
            for (qsizetype k = 0; k < ie - is; ++k)
                if (a[is + k] != b[js + k])
                    return a[is + k] < b[js + k];
            i = ie;
            j = je;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size(); // the shorter name, a prefix of the other, comes first
    return a < b; // equal but for case and leading zeros: a fixed order all the same
}

std::uint32_t StudyPicture::total() const
{
    return std::accumulate(counts.begin(), counts.end(), std::uint32_t(0));
}

QString Study::defaultDataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Throws if the folder cannot be listed or has no picture in it; a count file that cannot be read
// only marks its row. Where counts are kept is settled here for the life of the study. Nothing is
// created on disk yet.
Study Study::open(const QString &folderPath, const QString &dataRoot)
{
    Study study;
    const QFileInfo info(folderPath);
    study.m_folder = QDir::cleanPath(info.absoluteFilePath());
    QDir dir(study.m_folder);
    if (!info.isDir() || !dir.isReadable())
        throw AppError::cannotListFolder(study.m_folder);

    study.m_studyCountFolder = joined(study.m_folder, QLatin1String(StudyCountFolderName));
    // As long as the count folder is missing, the study folder must be writable instead, since
    // tryWriteCount will make the count folder inside it.
    const bool writable = exists(study.m_studyCountFolder) ? writableFolder(study.m_studyCountFolder)
                                                           : writableFolder(study.m_folder);
    study.m_countsElsewhere = !writable;
    study.m_countFolder = writable ? study.m_studyCountFolder
                                   : elsewhereFolder(dataRoot.isEmpty() ? defaultDataRoot() : dataRoot, study.m_folder);

    // Looks into both count folders, so these must be set before.
    study.m_pictures = study.listRows();
    if (std::none_of(study.m_pictures.begin(), study.m_pictures.end(),
                     [](const StudyPicture &p) { return !p.pictureGone; }))
        throw AppError::folderHoldsNoPictures(study.m_folder);
    // Only the marker lines are read, to count them, as far as a store would hold them.
    for (StudyPicture &picture : study.m_pictures)
        study.readCountOf(picture);
    return study;
}

// Fills in names, identities and whether the picture is gone. States and counts are left to the
// caller, which reads them or takes them over from earlier rows.
std::vector<StudyPicture> Study::listRows() const
{
    std::vector<StudyPicture> rows;
    QSet<QString> names;
    for (const QString &fileName : fileNamesIn(m_folder)) {
        if (!isSupportedPictureName(fileName))
            continue;
        StudyPicture picture;
        picture.name = fileName;
        picture.identity = identityOf(joined(m_folder, fileName));
        names.insert(picture.name);
        rows.push_back(std::move(picture));
    }
    // Count files named after a picture that is not there: their counts stay in view. (A count
    // kept beside an unreadable one, "name-2.txt", is named after no picture.)
    for (const QString &countFolder : {m_countFolder, m_studyCountFolder}) {
        // When counts are kept in the study itself, both folders are the same one, and the set of
        // names keeps the second pass from adding rows twice.
        for (const QString &fileName : fileNamesIn(countFolder)) {
            if (!fileName.endsWith(QStringLiteral(".txt")))
                continue;
            const QString name = fileName.chopped(4);
            if (!isSupportedPictureName(name) || names.contains(name))
                continue;
            StudyPicture gone;
            gone.name = name;
            gone.pictureGone = true;
            names.insert(name);
            rows.push_back(std::move(gone));
        }
    }
    std::sort(rows.begin(), rows.end(), rowLess);
    return rows;
}

// Puts a failure into the row instead of throwing, so one bad file does not stop the whole study
// from opening. Numbers gathered before the failure are thrown away.
void Study::readCountOf(StudyPicture &picture) const
{
    picture.state = CountState::NotCounted;
    picture.counts = {};
    picture.unreadableReason.clear();
    const QString source = countSourceOf(picture.name);
    if (!isFile(source))
        return;
    try {
        std::uint32_t read = 0;
        readMarkerTextFile(source, [&](const MarkerCentre &m) {
            // The same limit as in readCount, so the row shows the same numbers before and after
            // its picture is opened.
            if (read < std::uint32_t(MarkerStore::MaxMarkers)) {
                ++read;
                ++picture.counts[classIndex(m.cls)];
            }
        });
        picture.state = CountState::Counted;
    } catch (const AppError &e) {
        picture.counts = {};
        picture.state = CountState::Unreadable;
        picture.unreadableReason = e.message();
    }
}

// Brings the rows up to date with the disk and returns whether the list changed. On entry keep is
// the open row's index, on return its new index, or -1 if there was none. Rows that stay keep
// their known counts without reading the files again. If the folder cannot be listed, it returns
// false with rows and keep untouched.
bool Study::refresh(int &keep)
{
    const QDir dir(m_folder);
    if (!QFileInfo(m_folder).isDir() || !dir.isReadable())
        return false;
    std::vector<StudyPicture> fresh = listRows();
    // Points into m_pictures, as does from below, so that vector must stay unchanged until it is
    // replaced near the end.
    QHash<QString, const StudyPicture *> old;
    for (const StudyPicture &p : m_pictures)
        old.insert(p.name, &p);
    QSet<QString> freshNames; // the pictures there now
    for (const StudyPicture &p : fresh)
        if (!p.pictureGone)
            freshNames.insert(p.name);

    const QString kept = keep >= 0 && keep < size() ? picture(keep).name : QString();
    QString keptNow = kept;
    QSet<QString> renamedAway;
    bool changed = fresh.size() != m_pictures.size();
    for (StudyPicture &row : fresh) {
        if (const auto it = old.constFind(row.name); it != old.constEnd()) {
            const StudyPicture &before = **it;
            changed = changed || before.pictureGone != row.pictureGone;
            const bool gone = row.pictureGone;
            const StudyPicture::FileIdentity identity = row.identity;
            // The old row brings its state, counts and reasons along, and overwrites what was just
            // listed; hence the two values saved above.
            row = before;
            row.pictureGone = gone;
            if (!gone)
                row.identity = identity;
            if (gone && !before.pictureGone)
                readCountOf(row); // the count file seen alone now
            continue;
        }
        changed = true;
        // A picture that left under another name in this same change, the same file: renamed.
        const StudyPicture *from = nullptr;
        // If "a.tif" is gone and a new "b.tif" has its identity, it was renamed. While "a.tif" is
        // still there, "b.tif" is a second link to the same file and counts as a new picture. An
        // old row is claimed once at most.
        if (!row.pictureGone && row.identity.known()) {
            for (const StudyPicture &p : m_pictures)
                if (!p.pictureGone && p.identity == row.identity && !freshNames.contains(p.name)
                    && !renamedAway.contains(p.name))
                    from = &p;
        }
        if (from) {
            renamedAway.insert(from->name);
            const QString oldCount = joined(m_countFolder, countFileName(*from));
            const QString newCount = joined(m_countFolder, countFileName(row));
            // rename() would replace a file already at the new name, so a count found there is
            // left alone and the old one stays where it is.
            if (isFile(oldCount) && !exists(newCount))
                ::rename(nativeName(oldCount).constData(), nativeName(newCount).constData());
            if (from->name == kept)
                keptNow = row.name;
            // If a count was kept beside an unreadable file, later writes go on to that same file
            // after the rename.
            if (const auto aside = m_asideNames.constFind(from->name); aside != m_asideNames.constEnd())
                m_asideNames.insert(row.name, *aside);
        }
        if (from && from->name == kept) {
            // The open picture: its row goes on as it was (its numbers may be its markers'), renamed.
            const StudyPicture renamed = row;
            row = *from;
            row.name = renamed.name;
            row.identity = renamed.identity;
            continue;
        }
        // Must follow the move of the count file above, or the count would not be found under the
        // new name.
        readCountOf(row);
        if (from)
            row.pictureUnreadable = from->pictureUnreadable;
    }
    // A row whose picture left with nothing behind goes, but the open one stays (its count is
    // still to be kept, under its old name).
    const auto listed = [&](const QString &name) {
        return std::any_of(fresh.begin(), fresh.end(), [&](const StudyPicture &p) { return p.name == name; });
    };
    // Here the open picture is gone, was not renamed and has no count file to list it by, so its
    // old row is put back, marked as gone.
    if (!kept.isEmpty() && keptNow == kept && !listed(kept)) {
        StudyPicture row = *old.value(kept);
        row.pictureGone = true;
        fresh.push_back(std::move(row));
        std::sort(fresh.begin(), fresh.end(), rowLess);
    }
    // A rename whose count file stayed behind (it could not be moved) shows as a gone row already.
    fresh.erase(std::remove_if(fresh.begin(), fresh.end(),
                               [&](const StudyPicture &p) {
                                   return p.pictureGone && renamedAway.contains(p.name)
                                       && !isFile(countSourceOf(p.name));
                               }),
                fresh.end());
    if (!changed) {
        // With changed still false, the sizes were equal and each fresh row had an old one, so the
        // index fits both lists.
        for (size_t i = 0; i < fresh.size() && !changed; ++i)
            changed = fresh[i].name != m_pictures[i].name;
    }
    m_pictures = std::move(fresh);
    keep = -1;
    for (int i = 0; i < size() && !keptNow.isEmpty(); ++i)
        if (picture(i).name == keptNow)
            keep = i;
    return changed;
}

// Returns true only for a reason not yet noted. This lets a session report the same failure once
// rather than at every pass over the picture.
bool Study::markPictureUnreadable(int index, const QString &reason)
{
    StudyPicture &picture = m_pictures[size_t(index)];
    if (picture.pictureUnreadable == reason)
        return false;
    picture.pictureUnreadable = reason;
    return true;
}

QString Study::picturePath(int index) const
{
    return joined(m_folder, picture(index).name);
}

// Compares cleaned absolute paths as text. Links are not resolved, so a path that reaches the
// folder through a link gives -1.
int Study::indexOf(const QString &path) const
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int i = 0; i < size(); ++i)
        if (picturePath(i) == clean)
            return i;
    return -1;
}

// Unreadable counts are passed over, as there is something on disk for them. Without an uncounted
// row the answer is 0, the same as when the first row is uncounted.
int Study::firstToCount() const
{
    for (int i = 0; i < size(); ++i)
        if (picture(i).state == CountState::NotCounted)
            return i;
    return 0;
}

QString Study::countSource(int index) const
{
    return countSourceOf(picture(index).name);
}

// With counts kept elsewhere, the study's own file is read until a count has been written under
// the data root; from then on that one wins. The path returned need not exist.
QString Study::countSourceOf(const QString &name) const
{
    const QString fileName = name + QStringLiteral(".txt");
    const QString own = joined(m_countFolder, fileName);
    if (m_countsElsewhere && !exists(own))
        return joined(m_studyCountFolder, fileName);
    return own;
}

// An unreadable count file is never chosen for writing: if "a.tif.txt" cannot be read, the count
// goes to "a.tif-2.txt", or to "-3" if that name is taken. If the unreadable file lies in the
// other folder, the usual name is free to use.
QString Study::countTarget(int index) const
{
    const QString own = joined(m_countFolder, picture(index).name + QStringLiteral(".txt"));
    if (picture(index).state != CountState::Unreadable || countSource(index) != own)
        return own;
    // The choice is remembered, and an empty entry means none was made yet. Without this the first
    // write would make the name taken, and the next would move on to another number.
    QString &aside = m_asideNames[picture(index).name];
    for (int n = 2; aside.isEmpty(); ++n) {
        const QString candidate = joined(m_countFolder, picture(index).name + QStringLiteral("-%1.txt").arg(n));
        struct stat st;
        // lstat looks at a link itself, so a name held by a broken link counts as taken.
        if (::lstat(nativeName(candidate).constData(), &st) != 0)
            aside = candidate;
    }
    return aside;
}

// Reads the file anew for a picture being opened and brings the row in line with it. A missing
// file gives no markers and the state NotCounted. A row already marked unreadable throws at once,
// with the reason found before, and the file is not tried again.
std::vector<MarkerCentre> Study::readCount(int index)
{
    StudyPicture &picture = m_pictures[size_t(index)];
    const QString source = countSource(index);
    std::vector<MarkerCentre> markers;
    if (picture.state == CountState::Unreadable)
        throw AppError::studyCountUnreadable(source, picture.unreadableReason, countTarget(index));
    if (!isFile(source)) {
        picture.state = CountState::NotCounted;
        picture.counts = {};
        return markers;
    }
    try {
        readMarkerTextFile(source, [&](const MarkerCentre &m) {
            if (markers.size() < size_t(MarkerStore::MaxMarkers))
                markers.push_back(m);
        });
    } catch (const AppError &e) {
        // Set before countTarget is called below, because that looks at the state to choose a name
        // beside the unreadable file.
        picture.state = CountState::Unreadable;
        picture.unreadableReason = e.message();
        picture.counts = {};
        throw AppError::studyCountUnreadable(source, e.message(), countTarget(index));
    }
    picture.state = CountState::Counted;
    picture.counts = {};
    for (const MarkerCentre &m : markers)
        ++picture.counts[classIndex(m.cls)];
    return markers;
}

void Study::writeCount(int index, const std::vector<Marker> &markers, std::int32_t size)
{
    if (const std::optional<QString> reason = tryWriteCount(index, markers, size))
        throw AppError::studyCountUnwritten(picturePath(index), countTarget(index), *reason);
}

// Returns the reason for a failure, or nothing after a success. The row changes only once the file
// has been replaced, so after a failure it stays as it was.
std::optional<QString> Study::tryWriteCount(int index, const std::vector<Marker> &markers, std::int32_t size)
{
    const QString target = countTarget(index);
    try {
        // The count folder is first made here, when there is a count to put in it; for a folder
        // already there mkpath returns true.
        if (!QDir().mkpath(m_countFolder))
            throw AppError::fileAccessDenied().inFile(m_countFolder);
        replaceTextFile(target, markerFileText(picturePath(index), markers, size));
    } catch (const AppError &e) {
        return e.message();
    }
    StudyPicture &picture = m_pictures[size_t(index)];
    // A file that cannot be read stays so; its picture's count is now kept beside it.
    if (picture.state == CountState::NotCounted)
        picture.state = CountState::Counted;
    picture.counts = {};
    for (const Marker &m : markers)
        ++picture.counts[classIndex(m.cls)];
    return std::nullopt;
}

// Shows the numbers of markers not yet written. The state stays as it is, so a picture never
// counted before remains NotCounted until its count is kept.
void Study::showCounts(int index, const std::array<std::uint16_t, MarkerClassCount> &counts)
{
    std::copy(counts.begin(), counts.end(), m_pictures[size_t(index)].counts.begin());
}

// A counted picture gives a line such as "a.tif,3,0,1,0,4". One not counted or unreadable gives
// "a.tif,,,,,", so that it cannot be taken for a count of zero.
QByteArray Study::summaryCsv() const
{
    QByteArray csv = "picture,R,G,B,K,total\r\n";
    for (const StudyPicture &picture : m_pictures) {
        csv += csvTextField(picture.name);
        if (picture.state == CountState::Counted) {
            for (std::uint32_t n : picture.counts)
                csv += ',' + QByteArray::number(n);
            csv += ',' + QByteArray::number(picture.total());
        } else {
            csv += ",,,,,";
        }
        csv += "\r\n";
    }
    return csv;
}

void Study::exportSummary(const QString &path) const
{
    replaceTextFile(path, summaryCsv());
}

QString Study::proposedSummaryPath() const
{
    if (!m_countsElsewhere)
        return joined(m_folder, QStringLiteral("summary.csv"));
    // Made now, as no count may have been written yet, and a proposed path should lie in a folder
    // that exists.
    QDir().mkpath(m_countFolder);
    return joined(m_countFolder, QStringLiteral("summary.csv"));
}

QString StudyStep::messages() const
{
    QStringList lines;
    for (const QString &message : skipped)
        lines.append(message);
    if (countUnreadable)
        lines.append(*countUnreadable);
    // A line ending in a letter or digit gets a full stop. One that ends in '.' or a character of
    // a lower code, such as ')', is left as it is.
    for (QString &line : lines)
        if (!line.isEmpty() && line.back().unicode() > u'.')
            line += QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

StudySession::StudySession(Workspace &ws, Study study, QObject *parent)
    : QObject(parent), m_ws(ws), m_study(std::move(study))
{
    connect(&ws, &Workspace::edited, this, &StudySession::noteEdit);
    m_refreshSoon.setSingleShot(true);
    // Each change in a watched folder starts the timer again, so a burst of them leads to one
    // refresh, 100 ms after the last.
    m_refreshSoon.setInterval(100);
    connect(&m_refreshSoon, &QTimer::timeout, this, &StudySession::refresh);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_refreshSoon, qOverload<>(&QTimer::start));
    watchFolders();
}

StudySession::~StudySession() = default;

void StudySession::watchFolders()
{
    // The count folder may appear later; the watcher takes a folder only once it is there.
    for (const QString &folder : {m_study.folder(), m_study.countFolder()})
        if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
}

void StudySession::noteEdit()
{
    // Edits of another picture (opened past the study) are none of the study's.
    if (m_opening || m_current < 0 || m_ws.pictureFileName() != m_currentPath)
        return;
    m_changed = true;
    m_study.showCounts(m_current, m_ws.store().classCounts());
    emit pictureCountChanged(m_current);
}

// Throws if the count cannot be written, with m_changed still set. Callers run it before they open
// another picture, so the failure stops them while the markers are still in the workspace.
void StudySession::keepCount()
{
    if (m_current < 0 || !m_changed)
        return;
    m_ws.finishDrag();
    m_study.writeCount(m_current, m_ws.store().markers(), m_ws.store().markerSize());
    m_changed = false;
    // This write may have made the count folder, which can be watched from now on.
    watchFolders();
    emit pictureCountChanged(m_current);
}

// Like keepCount, but returns the failure as a message for a program about to end. The message
// says whether the count is in the recovery file, was empty, or is lost.
std::optional<QString> StudySession::keepCountAtExit(RecoveryKeeper &keeper)
{
    if (m_current < 0 || !m_changed)
        return std::nullopt;
    m_ws.finishDrag();
    const std::optional<QString> failure =
        m_study.tryWriteCount(m_current, m_ws.store().markers(), m_ws.store().markerSize());
    if (!failure) {
        m_changed = false;
        emit pictureCountChanged(m_current);
        return std::nullopt;
    }
    // Must come before holdsPresentCount(), which says no as long as a snapshot is due, waiting or
    // being written.
    keeper.flush();
    const QString picture = m_study.picturePath(m_current);
    const QString target = m_study.countTarget(m_current);
    if (keeper.holdsPresentCount())
        return AppError::studyCountInRecoveryFile(picture, target, *failure, keeper.path()).message();
    if (m_ws.store().markerCount() == 0)
        return AppError::studyEmptyCountLost(picture, target, *failure).message();
    return AppError::studyCountLost(picture, target, *failure, keeper.path(), keeper.lastError()).message();
}

void StudySession::refresh()
{
    // readStudyPicture holds a reference to a row, which a refresh would leave dangling. If the
    // reader lets events run, the timer can fire in the middle of a read, so it is simply started
    // again.
    if (m_reading) { // listed once the picture read now is shown
        m_refreshSoon.start();
        return;
    }
    m_refreshSoon.stop();
    // A copy, because Study::refresh writes the row's new index into it.
    int current = m_current;
    const bool changed = m_study.refresh(current);
    watchFolders();
    if (!changed)
        return;
    m_current = current;
    emit listChanged();
}

// Sets news only when the picture fails for a reason not noted before. The exception is passed on
// in any case; a picture that can be read again loses its mark. Each way out clears m_reading,
// without which refresh() would put itself off for good.
QImage StudySession::readStudyPicture(int index, bool &news, ReadingNotes *notes, const PictureReader &read)
{
    news = false;
    const StudyPicture &row = m_study.picture(index);
    if (row.pictureGone)
        throw AppError::studyPictureGone(m_study.picturePath(index), m_study.countSource(index));
    try {
        m_reading = true;
        QImage picture = readPictureWith(read, m_study.picturePath(index), notes).samples;
        m_reading = false;
        if (!row.pictureUnreadable.isEmpty()) {
            m_study.markPictureReadable(index);
            emit pictureCountChanged(index);
        }
        return picture;
    } catch (const AppError &e) {
        m_reading = false;
        news = m_study.markPictureUnreadable(index, e.message());
        if (news)
            emit pictureCountChanged(index);
        throw;
    } catch (...) {
        m_reading = false;
        throw;
    }
}

// An unreadable count does not keep the picture from opening: it is shown without markers, and the
// reason is returned for the caller to tell.
std::optional<QString> StudySession::show(int index, QImage picture)
{
    const QString path = m_study.picturePath(index);
    std::vector<MarkerCentre> markers;
    std::optional<QString> unreadable;
    try {
        markers = m_study.readCount(index);
    } catch (const AppError &e) {
        unreadable = e.message();
    }
    m_opening = true;
    m_ws.openPicture(std::move(picture), path, markers);
    m_opening = false;
    m_current = index;
    m_currentPath = path;
    m_changed = false;
    emit pictureCountChanged(index);
    emit currentChanged(index);
    return unreadable;
}

// The order matters: the old count is written and the new picture read before show() changes
// anything, so a failure in either leaves the present picture open.
std::optional<QString> StudySession::openPicture(int index, ReadingNotes *notes, const PictureReader &read)
{
    keepCount();
    bool news = false;
    QImage picture = readStudyPicture(index, news, notes, read);
    return show(index, std::move(picture));
}

// The refresh comes before the index is used, so that the neighbour is taken from the present
// list, where the open row may have moved.
StudyStep StudySession::step(int direction, const PictureReader &read)
{
    keepCount();
    refresh();
    return stepFrom(m_current + direction, direction, read);
}

// Looks forward from the first uncounted row, then back from the one before it: with five rows and
// first = 2 it tries 2, 3, 4, then 1, 0. The messages of both passes are joined in that order.
StudyStep StudySession::openFirst(const PictureReader &read)
{
    const int first = m_study.firstToCount();
    StudyStep step = stepFrom(first, 1, read);
    if (step.opened < 0) {
        StudyStep before = stepFrom(first - 1, -1, read);
        before.skipped = step.skipped + before.skipped;
        step = before;
    }
    return step;
}

// Opens the first readable picture from start on; direction must be 1 or -1, as 0 would not move
// on from a row that fails. A start outside the list opens nothing.
StudyStep StudySession::stepFrom(int start, int direction, const PictureReader &read)
{
    keepCount();
    StudyStep step;
    for (int i = start; i >= 0 && i < m_study.size(); i += direction) {
        if (m_study.picture(i).pictureGone)
            continue;
        QImage picture;
        bool news = false;
        try {
            picture = readStudyPicture(i, news, &step.notes, read);
        } catch (const AppError &) {
            // Notes gathered from a picture that failed must not be told of the one opened after
            // it.
            step.notes = {};
            // A picture already known to be unreadable is passed over without a message.
            if (news)
                step.skipped.append(
                    AppError::studyPictureSkipped(m_study.picturePath(i), m_study.picture(i).pictureUnreadable).message());
            continue;
        }
        step.countUnreadable = show(i, std::move(picture));
        step.opened = i;
        return step;
    }
    return step;
}

} // namespace spotra
