#include "controllers/study.h"

#include "controllers/settings_file.h"
#include "controllers/study_messages.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "core/platform.h"
#include "files/file_messages.h"
#include "files/text_file.h"
#include "model/workspace.h"
#include "workspace_files/csv_text.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"
#include "workspace_files/picture_formats.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace spotra {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether the folder may be written by this process (its effective user, as the writes will be).
bool writableFolder(const QString &path)
{
    return platform::effectiveUserMay(nativeName(path), W_OK | X_OK);
}

bool isFolder(const QByteArray &native)
{
    struct stat st;
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and those missing above it, as QDir::mkpath() does but by the name's own bytes;
// whether the folder is there now.
bool madeFolder(const QString &path)
{
    const QByteArray native = nativeName(path);
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST && !isFolder(part))
            return false;
        if (slash < 0)
            return isFolder(native);
    }
}

// Whether path is a folder whose names can be listed.
bool listableFolder(const QString &path)
{
    const QByteArray native = nativeName(path);
    return isFolder(native) && platform::effectiveUserMay(native, R_OK | X_OK);
}

// The file checks take the name's own bytes (nativeName()): Qt's would lose those that are not UTF-8.

// What a listing of a folder takes in: its files (and links to files), or every name in it.
enum class Listing { Files, Everything };

// The names in the folder, as the system gives them; Qt's listing leaves out every name that is
// not UTF-8.
QStringList namesIn(const QString &folder, Listing listing)
{
    QStringList names;
    DIR *dir = ::opendir(nativeName(folder).constData());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (listing == Listing::Everything || (::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)))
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
    const QByteArray digest = QCryptographicHash::hash(nativeName(folder), QCryptographicHash::Sha256).toHex().left(12);
    QString name = QFileInfo(folder).fileName();
    if (name.isEmpty())
        name = QStringLiteral("root");
    return dataRoot + QStringLiteral("/studies/") + name + QLatin1Char('-') + QString::fromLatin1(digest);
}

// The identity (see StudyPicture::identity) of the file at path, or with LinkAtName::Refused of
// whatever holds the name, a link itself rather than what it names; unknown when it cannot be told.
StudyPicture::FileIdentity identityOf(const QString &path, LinkAtName link = LinkAtName::Followed)
{
    struct stat st;
    const QByteArray native = nativeName(path);
    if ((link == LinkAtName::Followed ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return {};
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// How many of the markers are of each class.
template <class Markers>
std::array<std::uint32_t, MarkerClassCount> classTally(const Markers &markers)
{
    std::array<std::uint32_t, MarkerClassCount> tally{};
    for (const auto &m : markers)
        ++tally[classIndex(m.cls)];
    return tally;
}

bool rowLess(const StudyPicture &a, const StudyPicture &b)
{
    return naturalLess(a.name, b.name);
}

// Whether anything holds the name, a dangling link too.
bool nameTaken(const QString &path)
{
    struct stat st;
    return ::lstat(nativeName(path).constData(), &st) == 0;
}

// Whether nothing at all holds the name; false where that cannot be told (the folder cannot be
// searched, say), so that the reading says why.
bool nothingAt(const QString &path)
{
    const QByteArray native = nativeName(path);
    struct stat st;
    return ::lstat(native.constData(), &st) != 0 && errno == ENOENT;
}

constexpr int FirstAsideNumber = 2;

// The picture whose count a file of the count folder is, with the file's number: 1 for
// "<picture>.txt", n for "<picture>-<n>.txt" (n from 2, no leading zero). Empty for any other
// name. A picture's name has its extension, so "a.png-2.txt" is a.png's and "a-2.png.txt" a-2.png's.
QString countedPictureOf(const QString &fileName, int &number)
{
    if (!fileName.endsWith(QLatin1String(".txt")))
        return {};
    const QString base = fileName.chopped(4);
    if (isSupportedPictureName(base)) {
        number = 1;
        return base;
    }
    const qsizetype dash = base.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0 || base.size() - dash - 1 > 9 || base.size() - dash - 1 == 0 || base[dash + 1] == QLatin1Char('0'))
        return {};
    for (qsizetype i = dash + 1; i < base.size(); ++i)
        if (!isDigit(base[i]))
            return {};
    const int n = base.mid(dash + 1).toInt();
    const QString picture = base.left(dash);
    if (n < FirstAsideNumber || !isSupportedPictureName(picture))
        return {};
    number = n;
    return picture;
}

QString countFileNameOf(const QString &picture, int number)
{
    return number <= 1 ? picture + QStringLiteral(".txt") : picture + QStringLiteral("-%1.txt").arg(number);
}

// The highest number of each picture's count files in the folder. Whatever holds a name counts,
// a link, a folder or a pipe too: the name is taken.
QHash<QString, int> countFilesIn(const QString &folder)
{
    QHash<QString, int> highest;
    if (folder.isEmpty())
        return highest;
    const QStringList names = namesIn(folder, Listing::Everything);
    for (const QString &name : names) {
        int number = 0;
        const QString picture = countedPictureOf(name, number);
        if (!picture.isEmpty() && number > highest.value(picture, 0))
            highest.insert(picture, number);
    }
    return highest;
}

// The digest a count file's bytes are told by: BLAKE2b, a cryptographic hash at about twice the
// speed of SHA-256 here (a count file is hashed three times a step: as read, before it is replaced,
// and as written).
constexpr QCryptographicHash::Algorithm StampDigest = QCryptographicHash::Blake2b_256;

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, StampDigest);
}

// What the count file at path holds, to tell a change by: empty for nothing at the name, the
// digest of a plain file's bytes (32 bytes), and a marker of another length for a name held by
// something else or a file that cannot be read. Two windows on one picture write through a
// rename, so a count written meanwhile is another file with, as a rule, other bytes; a count
// written with the very bytes read here is no change to keep.
QByteArray stampOf(const QString &path)
{
    const QByteArray native = nativeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT ? QByteArray() : QByteArrayLiteral("?") + QByteArray::number(errno);
    if (!plainFileRefusal(path).isEmpty())
        return QByteArrayLiteral("!") + QByteArray::number(quint32(st.st_mode));
    try {
        TextFileReader file(path, LinkAtName::Refused);
        QCryptographicHash hash(StampDigest);
        char buffer[1 << 14];
        while (const std::size_t n = file.read(buffer, sizeof buffer))
            hash.addData(QByteArrayView(buffer, qsizetype(n)));
        return hash.result();
    } catch (const AppError &) {
        return QByteArrayLiteral("?");
    }
}

} // namespace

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
    return dataFolderPath();
}

Study Study::open(const QString &folderPath, const QString &dataRoot)
{
    Study study;
    // The name's own bytes throughout: a folder's name need not be UTF-8.
    study.m_folder = QDir::cleanPath(QDir::isAbsolutePath(folderPath) ? folderPath
                                                                      : QDir::currentPath() + QLatin1Char('/') + folderPath);
    if (!listableFolder(study.m_folder))
        throw StudyMessages::cannotListFolder(study.m_folder);

    study.m_studyCountFolder = joined(study.m_folder, QLatin1String(StudyCountFolderName));
    // "spotra-counts" must be a folder of the study's own: a link (to wherever), a file or a pipe
    // under that name is left alone, and the counts go elsewhere as for a folder that cannot be
    // written.
    struct stat st;
    const bool there = ::lstat(nativeName(study.m_studyCountFolder).constData(), &st) == 0;
    const bool ownFolder = there && S_ISDIR(st.st_mode);
    const bool writable = there ? ownFolder && writableFolder(study.m_studyCountFolder) : writableFolder(study.m_folder);
    if (there && !ownFolder) {
        study.m_studyCountFolder.clear();
        study.m_countFolderLeftAlone = true;
    }
    study.m_countsElsewhere = !writable;
    study.m_countFolder = writable ? study.m_studyCountFolder
                                   : elsewhereFolder(dataRoot.isEmpty() ? defaultDataRoot() : dataRoot, study.m_folder);

    study.m_pictures = study.listRows();
    if (std::none_of(study.m_pictures.begin(), study.m_pictures.end(),
                     [](const StudyPicture &p) { return !p.pictureGone; }))
        throw StudyMessages::folderHoldsNoPictures(study.m_folder);
    // Only the marker lines are read, to count them, as far as a store would hold them.
    for (StudyPicture &picture : study.m_pictures)
        study.readCountOf(picture);
    return study;
}

std::vector<StudyPicture> Study::listRows() const
{
    std::vector<StudyPicture> rows;
    QSet<QString> names;
    for (const QString &fileName : namesIn(m_folder, Listing::Files)) {
        if (!isSupportedPictureName(fileName))
            continue;
        StudyPicture picture;
        picture.name = fileName;
        picture.identity = identityOf(joined(m_folder, fileName));
        names.insert(picture.name);
        rows.push_back(std::move(picture));
    }
    // Count files of a picture that is not there: their counts stay in view.
    rescanCountFiles();
    for (const QHash<QString, int> *counts : {&m_countFiles, &m_studyCountFiles}) {
        for (auto it = counts->constBegin(); it != counts->constEnd(); ++it) {
            if (names.contains(it.key()))
                continue;
            StudyPicture gone;
            gone.name = it.key();
            gone.pictureGone = true;
            names.insert(gone.name);
            rows.push_back(std::move(gone));
        }
    }
    std::sort(rows.begin(), rows.end(), rowLess);
    return rows;
}

void Study::rescanCountFiles() const
{
    m_countFiles = countFilesIn(m_countFolder);
    m_studyCountFiles = m_countsElsewhere ? countFilesIn(m_studyCountFolder) : QHash<QString, int>();
}

void Study::readCountOf(StudyPicture &picture) const
{
    picture.state = CountState::NotCounted;
    picture.counts = {};
    picture.unreadableReason.clear();
    const QString source = countSourceOf(picture.name);
    picture.countFile = source;
    picture.countIdentity = identityOf(source, LinkAtName::Refused);
    if (nothingAt(source))
        return;
    if (const QString reason = plainFileRefusal(source); !reason.isEmpty()) {
        picture.state = CountState::Unreadable;
        picture.unreadableReason = reason;
        return;
    }
    try {
        std::uint32_t read = 0;
        readMarkerTextFile(
            source,
            [&](const MarkerCentre &m) {
                if (read < std::uint32_t(MarkerStore::MaxMarkers)) {
                    ++read;
                    ++picture.counts[classIndex(m.cls)];
                }
            },
            {LinkAtName::Refused, {}});
        picture.state = CountState::Counted;
    } catch (const AppError &e) {
        picture.counts = {};
        picture.state = CountState::Unreadable;
        picture.unreadableReason = e.message();
    }
}

bool Study::refresh(std::optional<int> &keep, std::vector<int> *recounted)
{
    if (!listableFolder(m_folder))
        return false;
    std::vector<StudyPicture> fresh = listRows();
    QHash<QString, const StudyPicture *> old;
    for (const StudyPicture &p : m_pictures)
        old.insert(p.name, &p);
    QSet<QString> freshNames; // the pictures there now
    for (const StudyPicture &p : fresh)
        if (!p.pictureGone)
            freshNames.insert(p.name);

    const QString kept = keep && *keep >= 0 && *keep < size() ? picture(*keep).name : QString();
    QString keptNow = kept;
    QSet<QString> renamedAway;
    QSet<QString> recountedNames;
    bool changed = fresh.size() != m_pictures.size();
    for (StudyPicture &row : fresh) {
        if (const auto it = old.constFind(row.name); it != old.constEnd()) {
            const StudyPicture &before = **it;
            changed = changed || before.pictureGone != row.pictureGone;
            const bool gone = row.pictureGone;
            const StudyPicture::FileIdentity identity = row.identity;
            row = before;
            row.pictureGone = gone;
            if (!gone)
                row.identity = identity;
            if (gone && !before.pictureGone) {
                readCountOf(row); // the count file seen alone now
            } else if (const QString source = countSourceOf(row.name);
                       source != row.countFile || identityOf(source, LinkAtName::Refused) != row.countIdentity) {
                readCountOf(row); // counted meanwhile by another program
                recountedNames.insert(row.name);
            }
            continue;
        }
        changed = true;
        // A picture that left under another name in this same change, the same file: renamed.
        const StudyPicture *from = nullptr;
        if (!row.pictureGone && row.identity.known()) {
            for (const StudyPicture &p : m_pictures)
                if (!p.pictureGone && p.identity == row.identity && !freshNames.contains(p.name)
                    && !renamedAway.contains(p.name))
                    from = &p;
        }
        if (from) {
            renamedAway.insert(from->name);
            moveCountFiles(from->name, row.name);
            if (from->name == kept)
                keptNow = row.name;
        }
        if (from && from->name == kept) {
            // The open picture: its row goes on as it was (its numbers may be its markers'), renamed.
            const StudyPicture renamed = row;
            row = *from;
            row.name = renamed.name;
            row.identity = renamed.identity;
            row.countFile = countSourceOf(row.name);
            row.countIdentity = identityOf(row.countFile, LinkAtName::Refused);
            continue;
        }
        readCountOf(row);
        if (from)
            row.pictureUnreadable = from->pictureUnreadable;
    }
    // A row whose picture left with nothing behind goes, but the open one stays (its count is
    // still to be kept, under its old name).
    const auto listed = [&](const QString &name) {
        return std::any_of(fresh.begin(), fresh.end(), [&](const StudyPicture &p) { return p.name == name; });
    };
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
                                       && !nameTaken(countSourceOf(p.name));
                               }),
                fresh.end());
    if (!changed) {
        for (size_t i = 0; i < fresh.size() && !changed; ++i)
            changed = fresh[i].name != m_pictures[i].name;
    }
    m_pictures = std::move(fresh);
    keep.reset();
    for (int i = 0; i < size(); ++i) {
        if (!keptNow.isEmpty() && picture(i).name == keptNow)
            keep = i;
        if (recounted && recountedNames.contains(picture(i).name))
            recounted->push_back(i);
    }
    return changed;
}

void Study::moveCountFiles(const QString &from, const QString &to)
{
    const int highest = m_countFiles.value(from, 0);
    if (highest > 0 && !m_countFiles.contains(to)) {
        int moved = 0;
        for (int n = 1; n <= highest; ++n) {
            const QByteArray oldName = nativeName(joined(m_countFolder, countFileNameOf(from, n)));
            const QByteArray newName = nativeName(joined(m_countFolder, countFileNameOf(to, n)));
            // Never over a file that came meanwhile (where the file system cannot promise that,
            // the name is looked at first).
            int done = platform::renameWithoutReplacing(oldName, newName);
            const int error = done == 0 ? 0 : errno;
            if ((error == EINVAL || error == ENOSYS) && !nameTaken(QFile::decodeName(newName)))
                done = ::rename(oldName.constData(), newName.constData());
            if (done == 0)
                moved = n;
        }
        if (moved > 0) {
            m_countFiles.remove(from);
            m_countFiles.insert(to, moved);
        }
    }
    // What was read of the picture's count goes with it. Where its files could not follow, the
    // files under the new name are not what was read, and a count written is kept apart from them.
    if (const auto it = m_baselines.constFind(from); it != m_baselines.constEnd()) {
        CountBaseline baseline = *it;
        const auto renamed = [&](QString &path) {
            int number = 0;
            const QString fileName = QFileInfo(path).fileName();
            if (QFileInfo(path).path() == m_countFolder && countedPictureOf(fileName, number) == from)
                path = joined(m_countFolder, countFileNameOf(to, number));
        };
        renamed(baseline.source);
        renamed(baseline.target);
        m_baselines.remove(from);
        m_baselines.insert(to, baseline);
    }
}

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

std::optional<int> Study::indexOf(const QString &path) const
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int i = 0; i < size(); ++i)
        if (picturePath(i) == clean)
            return i;
    return std::nullopt;
}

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

QString Study::countSourceOf(const QString &name) const
{
    // The counts kept where they go now are newer than those of the study folder's own.
    if (const int n = m_countFiles.value(name, 0))
        return joined(m_countFolder, countFileNameOf(name, n));
    if (const int n = m_studyCountFiles.value(name, 0))
        return joined(m_studyCountFolder, countFileNameOf(name, n));
    return joined(m_countFolder, countFileNameOf(name, 1));
}

QString Study::nextCountFile(const QString &name) const
{
    const int highest = m_countFiles.value(name, 0);
    return joined(m_countFolder, countFileNameOf(name, highest == 0 ? 1 : std::max(highest + 1, FirstAsideNumber)));
}

QString Study::countTarget(int index) const
{
    const QString &name = picture(index).name;
    if (const auto it = m_baselines.constFind(name); it != m_baselines.constEnd())
        return it->target;
    const QString source = countSource(index);
    if (picture(index).state != CountState::Unreadable && QFileInfo(source).path() == m_countFolder)
        return source;
    return nextCountFile(name);
}

std::vector<MarkerCentre> Study::readCount(int index)
{
    StudyPicture &picture = m_pictures[size_t(index)];
    // Another program may have counted since the folder was last listed.
    rescanCountFiles();
    const QString source = countSource(index);
    CountBaseline baseline{source, {}, {}};
    picture.countFile = source;
    picture.countIdentity = identityOf(source, LinkAtName::Refused);
    picture.counts = {};
    picture.unreadableReason.clear();
    std::vector<MarkerCentre> markers;
    // The count goes back to the file it was read from, when that is where counts are written;
    // else to a new name beside.
    const auto writtenBackTo = [&] { return QFileInfo(source).path() == m_countFolder ? source : nextCountFile(picture.name); };
    const auto unreadable = [&](const QString &reason) {
        picture.state = CountState::Unreadable;
        picture.unreadableReason = reason;
        baseline.stamp = stampOf(source);
        baseline.target = nextCountFile(picture.name);
        m_baselines.insert(picture.name, baseline);
    };
    if (nothingAt(source)) {
        picture.state = CountState::NotCounted;
        baseline.target = writtenBackTo();
        m_baselines.insert(picture.name, baseline);
        return markers;
    }
    if (const QString reason = plainFileRefusal(source); !reason.isEmpty()) {
        unreadable(reason);
        throw StudyMessages::studyCountNotReplaceable(source, reason, baseline.target);
    }
    // What is read is what is compared before the count is written again: the bytes are taken
    // in as the markers are read from them, so nothing can come between.
    QCryptographicHash hash(StampDigest);
    try {
        readMarkerTextFile(
            source,
            [&](const MarkerCentre &m) {
                if (markers.size() < size_t(MarkerStore::MaxMarkers))
                    markers.push_back(m);
            },
            {LinkAtName::Refused, [&](const char *data, std::size_t n) { hash.addData(QByteArrayView(data, qsizetype(n))); }});
    } catch (const AppError &e) {
        unreadable(e.message());
        throw StudyMessages::studyCountUnreadable(source, e.message(), baseline.target);
    }
    picture.state = CountState::Counted;
    picture.counts = classTally(markers);
    baseline.stamp = hash.result();
    baseline.target = writtenBackTo();
    m_baselines.insert(picture.name, baseline);
    return markers;
}

std::optional<QString> Study::writeCount(int index, const std::vector<Marker> &markers, std::int32_t size)
{
    const CountWriting writing = tryWriteCount(index, markers, size);
    if (writing.failure)
        throw StudyMessages::studyCountUnwritten(picturePath(index), writing.target, *writing.failure);
    return writing.notice;
}

CountWriting Study::tryWriteCount(int index, const std::vector<Marker> &markers, std::int32_t size)
{
    StudyPicture &picture = m_pictures[size_t(index)];
    const QString name = picture.name;
    // Compared with what was read, right before it is replaced: a count another window or
    // program wrote meanwhile (over the file read, or beside it) is never written over. A count
    // nothing was read for here is compared with no count file at all.
    rescanCountFiles();
    const QString source = countSourceOf(name);
    const CountBaseline baseline = m_baselines.value(name, CountBaseline{joined(m_countFolder, countFileNameOf(name, 1)), {},
                                                                         joined(m_countFolder, countFileNameOf(name, 1))});
    CountWriting writing;
    writing.target = baseline.target;
    if (source != baseline.source || stampOf(source) != baseline.stamp) {
        writing.target = nextCountFile(name);
        // A count removed meanwhile leaves nothing to keep apart from.
        if (nameTaken(source))
            writing.notice = StudyMessages::studyCountChangedElsewhere(picturePath(index), source, writing.target).message();
    }
    const QByteArray text = markerFileText(picturePath(index), markers, size);
    try {
        if (!madeFolder(m_countFolder))
            throw FileMessages::fileAccessDenied().inFile(m_countFolder);
        // The study folder's "spotra-counts" may have been swapped for a link since it was opened.
        if (!m_countsElsewhere) {
            const QByteArray native = nativeName(m_countFolder);
            struct stat st;
            if (::lstat(native.constData(), &st) != 0)
                throw FileMessages::fileAccessDenied().becauseOfSystemError(errno).inFile(m_countFolder);
            if (!S_ISDIR(st.st_mode))
                throw FileMessages::fileAccessDenied()
                    .because(S_ISLNK(st.st_mode) ? FileMessages::isSymbolicLink() : AppError::systemReason(ENOTDIR))
                    .inFile(m_countFolder);
        }
        replaceTextFile(writing.target, text, LinkAtName::Refused);
    } catch (const AppError &e) {
        writing.notice.reset();
        writing.failure = e.message();
        return writing;
    }
    m_baselines.insert(name, {writing.target, digestOf(text), writing.target});
    int number = 0;
    countedPictureOf(QFileInfo(writing.target).fileName(), number);
    if (number > m_countFiles.value(name, 0))
        m_countFiles.insert(name, number);
    // The count written is now the picture's count, also where it went beside a file that cannot
    // be read.
    picture.state = CountState::Counted;
    picture.unreadableReason.clear();
    picture.countFile = writing.target;
    picture.countIdentity = identityOf(writing.target, LinkAtName::Refused);
    picture.counts = classTally(markers);
    return writing;
}

void Study::showCounts(int index, const std::array<std::uint16_t, MarkerClassCount> &counts)
{
    std::copy(counts.begin(), counts.end(), m_pictures[size_t(index)].counts.begin());
}

QByteArray Study::summaryCsv() const
{
    QByteArray csv = "picture,R,G,B,K,total\r\n";
    // As the folder and the count files are now: another program may have counted meanwhile.
    std::vector<StudyPicture> rows = listRows();
    for (StudyPicture &picture : rows) {
        if (picture.pictureGone)
            continue;
        readCountOf(picture);
        QList<QByteArray> fields{csvTextField(picture.name)};
        for (std::uint32_t n : picture.counts)
            fields += picture.state == CountState::Counted ? QByteArray::number(n) : QByteArray();
        fields += picture.state == CountState::Counted ? QByteArray::number(picture.total()) : QByteArray();
        csv += csvRecord(fields);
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
    madeFolder(m_countFolder);
    return joined(m_countFolder, QStringLiteral("summary.csv"));
}

} // namespace spotra
