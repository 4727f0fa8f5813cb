/*
 * Keeps a copy of the workspace's count in a text file during work and brings it back from there.
 * Edits and picture changes mark a snapshot as due and start a timer; when it fires, the markers
 * are copied and then written on a pool thread, with at most one write running and one snapshot
 * waiting.
 */
#include "workspace_files/recovery_file.h"

#include "core/app_error.h"
#include "files/file_io.h"
#include "model/workspace.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace spotra {

// Markers beyond MaxMarkers are dropped without an error. The bytes that come back from the reader
// carry the picture's name after "; ", so "; /a/b.png" gives "/a/b.png"; an empty name is
// accepted.
KeptCount readRecoveryFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw AppError::noKeptCount();
    KeptCount count;
    QByteArray first;
    try {
        first = readMarkerTextFile(path, [&](const MarkerCentre &m) {
            if (count.markers.size() < size_t(MarkerStore::MaxMarkers))
                count.markers.push_back(m);
        });
    } catch (const AppError &e) {
        throw AppError::keptCountUnreadable(path, e.message());
    }
    if (!first.startsWith("; "))
        throw AppError::keptCountUnreadable(path, AppError::tr("it is no marker text file"));
    count.pictureName = QString::fromUtf8(first.mid(2));
    return count;
}

// An empty name stands for the start picture. Otherwise the picture is read before the workspace
// is touched, so a failed read leaves the present picture and count in place.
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
        throw AppError::keptPictureUnopened(count.pictureName, e.message());
    }
    ws.openPicture(std::move(picture), count.pictureName, count.markers);
}

namespace {

// Runs on the keeper's thread: the error text, empty after a success.
QString writeKeptCount(const QString &path, const QByteArray &text)
{
    // Failures become text because an exception that left the task would be thrown again by
    // result() in collectWrite.
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFileAtomically(path, text);
        return {};
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

} // namespace

RecoveryKeeper::RecoveryKeeper(const Workspace &ws, const QString &path, QObject *parent)
    : QObject(parent), m_ws(ws), m_path(path)
{
    m_pool.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::takeSnapshot);
    connect(&m_write, &QFutureWatcher<QString>::finished, this, &RecoveryKeeper::collectWrite);
    connect(&ws, &Workspace::edited, this, &RecoveryKeeper::noteChange);
    connect(&ws, &Workspace::pictureChanged, this, &RecoveryKeeper::noteChange);
}

// Writes what is still due, reading m_ws once more, so the workspace must outlive the keeper.
RecoveryKeeper::~RecoveryKeeper()
{
    flush();
}

QString RecoveryKeeper::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery.txt");
}

void RecoveryKeeper::noteChange()
{
    m_due = true;
    // A running timer is not restarted, so steady editing cannot put the snapshot off.
    if (!m_timer.isActive())
        m_timer.start();
}

void RecoveryKeeper::takeSnapshot()
{
    if (!m_due)
        return;
    m_due = false;
    // An empty count is not written; the file keeps the last count that had markers.
    if (m_ws.store().markerCount() == 0)
        return;
    // An older count still waiting is no longer wanted.
    m_waiting = Snapshot{m_ws.pictureFileName(), m_ws.store().markers(), m_ws.store().markerSize()};
    if (!m_writing)
        startWriting();
}

// Needs a waiting snapshot and no write under way. The task gets its own copies, so edits may go
// on meanwhile.
void RecoveryKeeper::startWriting()
{
    const Snapshot snapshot = std::move(*m_waiting);
    m_waiting.reset();
    m_writing = true;
    // The text is made on the keeper's thread too: 65535 markers take a few milliseconds.
    m_write.setFuture(QtConcurrent::run(&m_pool, [path = m_path, snapshot] {
        return writeKeptCount(path, markerFileText(snapshot.pictureName, snapshot.markers, snapshot.size));
    }));
}

void RecoveryKeeper::collectWrite()
{
    // flush() also collects, so the finished signal may come when nothing is left to collect.
    if (!m_writing || !m_write.isFinished())
        return;
    m_writing = false;
    ++m_writes;
    m_error = m_write.result();
    if (!m_error.isEmpty())
        qWarning("The count could not be kept in %s: %s", qPrintable(m_path), qPrintable(m_error));
    if (m_waiting)
        startWriting();
}

// Without markers the answer is no, since takeSnapshot then leaves an older count in the file.
bool RecoveryKeeper::holdsPresentCount() const
{
    return !m_due && !m_writing && !m_waiting && m_writes > 0 && m_error.isEmpty() && m_ws.store().markerCount() > 0;
}

// Blocks until done: the loop runs again when collectWrite has started the waiting snapshot.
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
