#include "controllers/recovery_file.h"

#include "controllers/recovery_messages.h"
#include "controllers/settings_file.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "files/file_io.h"
#include "model/workspace.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spotra {

namespace {

// The single recovery file of earlier versions, which belongs to no running window.
const QLatin1String EarlierRecoveryFile("recovery.txt");

// A count file of a window: "recovery-<process>-<token>-<picture>.txt"; the first group names
// the window, and its lock file is that and ".lock".
const QRegularExpression &countFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(recovery-[0-9]+-[0-9a-f]{16})-.+\\.txt$"));
    return pattern;
}
const QRegularExpression &lockFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(recovery-[0-9]+-[0-9a-f]{16})\\.lock$"));
    return pattern;
}

QString lockFileName(const QString &windowName)
{
    return windowName + QStringLiteral(".lock");
}

// Whether the window of this lock file still runs: someone holds the lock. A lock file that is
// gone, or is no regular file, belongs to no running window.
bool windowRuns(const QString &lockPath)
{
    const int fd = ::open(nativeName(lockPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT && errno != ELOOP;
    struct stat st;
    bool runs = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A read lock cannot be had while the window holds its write lock; an open file
        // description's lock conflicts also with one of this same process.
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        runs = ::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
    }
    ::close(fd); // lets go of the lock taken, if any
    return runs;
}

// A file of the folder that may hold a count no running window keeps.
struct GoneFile {
    QString path;
    qint64 writtenNs; // since the epoch
};

// The counts no running window keeps, newest first; and the lock files of gone windows.
std::vector<GoneFile> goneCountFiles(const QString &folder, QStringList *goneLocks = nullptr)
{
    std::vector<GoneFile> files;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Unsorted);
    QHash<QString, bool> runs; // by window name
    auto windowRunning = [&](const QString &windowName) {
        auto it = runs.find(windowName);
        if (it == runs.end())
            it = runs.insert(windowName, windowRuns(dir.filePath(lockFileName(windowName))));
        return *it;
    };
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (name != EarlierRecoveryFile) {
            const QRegularExpressionMatch count = countFilePattern().match(name);
            if (!count.hasMatch()) {
                const QRegularExpressionMatch lock = lockFilePattern().match(name);
                if (goneLocks && lock.hasMatch() && !windowRunning(lock.captured(1)))
                    goneLocks->append(path);
                continue;
            }
            if (windowRunning(count.captured(1)))
                continue;
        }
        struct stat st;
        if (::lstat(nativeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({path, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    std::sort(files.begin(), files.end(), [](const GoneFile &a, const GoneFile &b) {
        return a.writtenNs != b.writtenNs ? a.writtenNs > b.writtenNs : a.path > b.path;
    });
    return files;
}

// "slide_1.jpg-1a2b3c4d": the picture's name as far as it is plain, and a hash of its path.
QString pictureTag(const QString &pictureName)
{
    if (pictureName.isEmpty())
        return QStringLiteral("start");
    QString plain;
    for (const QChar c : QFileInfo(pictureName).fileName().left(32)) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
                          || c == u'_' || c == u'-';
        plain += kept ? c : QChar(u'_');
    }
    const QByteArray digest = QCryptographicHash::hash(nativeName(pictureName), QCryptographicHash::Sha1).toHex().left(8);
    return plain + QLatin1Char('-') + QString::fromLatin1(digest);
}

} // namespace

KeptCount readRecoveryFile(const QString &path)
{
    struct stat st;
    if (::lstat(nativeName(path).constData(), &st) != 0 && errno == ENOENT)
        throw RecoveryMessages::noKeptCount();
    KeptCount count;
    QByteArray first;
    try {
        first = readMarkerTextFile(path, [&](const MarkerCentre &m) {
            if (count.markers.size() < size_t(MarkerStore::MaxMarkers))
                count.markers.push_back(m);
        }, {LinkAtName::Refused, {}});
    } catch (const AppError &e) {
        throw RecoveryMessages::keptCountUnreadable(path, e.message());
    }
    if (!first.startsWith("; "))
        throw RecoveryMessages::keptCountUnreadable(path, RecoveryMessages::notMarkerText());
    count.pictureName = nameFromNative(first.mid(2));
    return count;
}

std::vector<KeptCountFile> keptCountsOfGoneWindows(const QString &folder, const QString &ownWindow)
{
    std::vector<KeptCountFile> counts;
    for (const GoneFile &file : goneCountFiles(folder)) {
        if (!ownWindow.isEmpty() && QFileInfo(file.path).fileName().startsWith(ownWindow + QLatin1Char('-')))
            continue;
        try {
            const KeptCount count = readRecoveryFile(file.path);
            counts.push_back({file.path, count.pictureName, int(count.markers.size()),
                              QDateTime::fromMSecsSinceEpoch(file.writtenNs / 1000000)});
        } catch (const AppError &) {
            // Not a count this program can bring back: not offered.
        }
    }
    return counts;
}

void restoreKeptCount(Workspace &ws, const KeptCount &count, const PictureReader &read)
{
    if (count.pictureName.isEmpty()) {
        ws.openPicture(ImageLayers::startPicture(), QString(), count.markers);
        return;
    }
    QImage picture;
    try {
        picture = readPictureWith(read, count.pictureName).samples;
    } catch (const AppError &e) {
        throw RecoveryMessages::keptPictureUnopened(count.pictureName, e.message());
    }
    ws.openPicture(std::move(picture), count.pictureName, count.markers);
}

namespace {

// Runs on the keeper's thread: the error text, empty after a success.
QString writeKeptCount(const QString &path, const QByteArray &text)
{
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The keeper's own names hold plain files only; a link or anything else there was not made
        // by this program and is neither written through nor replaced.
        writeFileAtomically(path, text, LinkAtName::Refused);
        return {};
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

} // namespace

RecoveryKeeper::RecoveryKeeper(const Workspace &ws, const QString &folder, QObject *parent)
    : QObject(parent), m_ws(ws), m_folder(folder)
{
    // The process number tells people whose file it is; the random token keeps two windows of one
    // process, and a later process with the same number, apart.
    m_windowName = QStringLiteral("recovery-%1-%2")
                       .arg(::getpid())
                       .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    m_pool.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::takeSnapshot);
    connect(&m_write, &QFutureWatcher<QString>::finished, this, &RecoveryKeeper::collectWrite);
    connect(&ws, &Workspace::edited, this, &RecoveryKeeper::noteChange);
    connect(&ws, &Workspace::pictureChanged, this, &RecoveryKeeper::noteChange);
}

RecoveryKeeper::~RecoveryKeeper()
{
    flush();
    if (m_lockFd >= 0) {
        // The count files stay, as a gone window's; its lock file has no more use.
        ::unlink(nativeName(m_lockPath).constData());
        ::close(m_lockFd);
    }
}

QString RecoveryKeeper::defaultFolder()
{
    return dataFolderPath();
}

std::vector<KeptCountFile> RecoveryKeeper::keptCountsOfGoneWindows() const
{
    return spotra::keptCountsOfGoneWindows(m_folder, m_windowName);
}

QString RecoveryKeeper::path() const
{
    return pathFor(m_ws.pictureFileName());
}

QString RecoveryKeeper::pathFor(const QString &pictureName) const
{
    return m_folder + QLatin1Char('/') + m_windowName + QLatin1Char('-') + pictureTag(pictureName) + QStringLiteral(".txt");
}

void RecoveryKeeper::holdLock()
{
    if (m_lockFd >= 0)
        return;
    QDir().mkpath(m_folder);
    m_lockPath = m_folder + QLatin1Char('/') + lockFileName(m_windowName);
    const QByteArray lockName = nativeName(m_lockPath);
    const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning("The recovery lock %s cannot be made: %s", qPrintable(m_lockPath), qPrintable(AppError::systemReason(errno)));
        return; // tried again at the next count; the count is written all the same
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Between the open and the lock, another window tidying the folder may have taken the new
    // file for a gone window's and removed it: then the lock is made again.
    struct stat held, named;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::fstat(fd, &held) != 0
        || ::stat(lockName.constData(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        qWarning("The recovery lock %s cannot be taken: %s", qPrintable(m_lockPath), qPrintable(AppError::systemReason(errno)));
        ::close(fd);
        ::unlink(lockName.constData());
        return;
    }
    m_lockFd = fd;
    if (m_pruned)
        return;
    m_pruned = true;
    // The oldest counts of gone windows beyond the number kept, and the lock files of gone
    // windows (those of windows that ended without a word).
    QStringList goneLocks;
    const std::vector<GoneFile> gone = goneCountFiles(m_folder, &goneLocks);
    for (size_t i = GoneCountsKept; i < gone.size(); ++i)
        QFile::remove(gone[i].path);
    for (const QString &lockPath : goneLocks)
        ::unlink(nativeName(lockPath).constData());
}

void RecoveryKeeper::noteChange()
{
    m_due = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void RecoveryKeeper::takeSnapshot()
{
    if (!m_due)
        return;
    m_due = false;
    if (m_ws.store().markerCount() == 0)
        return;
    holdLock();
    // An older count still waiting is no longer wanted.
    m_waiting = Snapshot{path(), m_ws.pictureFileName(), m_ws.store().markers(), m_ws.store().markerSize()};
    if (!m_writing)
        startWriting();
}

void RecoveryKeeper::startWriting()
{
    const Snapshot snapshot = std::move(*m_waiting);
    m_waiting.reset();
    m_writing = true;
    // The text is made on the keeper's thread too: 65535 markers take a few milliseconds.
    m_write.setFuture(QtConcurrent::run(&m_pool, [snapshot] {
        return writeKeptCount(snapshot.path, markerFileText(snapshot.pictureName, snapshot.markers, snapshot.size));
    }));
}

void RecoveryKeeper::collectWrite()
{
    if (!m_writing || !m_write.isFinished())
        return;
    m_writing = false;
    ++m_writes;
    m_error = m_write.result();
    if (!m_error.isEmpty())
        qWarning("The count could not be kept in %s: %s", qPrintable(path()), qPrintable(m_error));
    if (m_waiting)
        startWriting();
}

bool RecoveryKeeper::holdsPresentCount() const
{
    return !m_due && !m_writing && !m_waiting && m_writes > 0 && m_error.isEmpty() && m_ws.store().markerCount() > 0;
}

void RecoveryKeeper::flush()
{
    m_timer.stop();
    takeSnapshot();
    while (m_writing) {
        m_write.waitForFinished();
        collectWrite();
    }
}

} // namespace spotra
