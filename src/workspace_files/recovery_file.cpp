#include "workspace_files/recovery_file.h"

#include "files/file_io.h"
#include "codecs/marker_text_reader.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"
#include "core/app_error.h"
#include "model/workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace spotra {

KeptCount readRecoveryFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw AppError::noKeptCount();
    QByteArray bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const AppError &e) {
        throw AppError::keptCountUnreadable(path, e.message());
    }
    const qsizetype lineEnd = bytes.indexOf('\n');
    QByteArray first = bytes.left(lineEnd < 0 ? bytes.size() : lineEnd);
    if (first.endsWith('\r'))
        first.chop(1);
    if (!first.startsWith("; "))
        throw AppError::keptCountUnreadable(path, QStringLiteral("it is no marker text file"));

    KeptCount count;
    count.pictureName = QString::fromUtf8(first.mid(2));
    MarkerTextReader reader{QByteArrayView(bytes)};
    for (;;) {
        const MarkerLine line = reader.next();
        if (line.kind == MarkerLine::End)
            break;
        if (line.kind == MarkerLine::Malformed)
            throw AppError::keptCountUnreadable(path, AppError::invalidNumericInput().message());
        if (count.markers.size() >= size_t(MarkerStore::MaxMarkers))
            break;
        count.markers.push_back({*classFromLetter(line.letter), line.x, line.y});
    }
    return count;
}

void restoreKeptCount(Workspace &ws, const KeptCount &count)
{
    if (count.pictureName.isEmpty()) {
        ws.store.clearMarkers();
        ws.layers.reset();
        ws.pictureFileName.clear();
    } else {
        try {
            openPicture(ws, count.pictureName);
        } catch (const AppError &e) {
            throw AppError::keptPictureUnopened(count.pictureName, e.message());
        }
    }
    for (const KeptMarker &m : count.markers)
        ws.addMarker(m.cls, m.x, m.y);
}

RecoveryKeeper::RecoveryKeeper(const Workspace &ws, const QString &path, QObject *parent)
    : QObject(parent), m_ws(ws), m_path(path)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::takeSnapshot);
    m_thread = std::thread([this] { run(); });
}

RecoveryKeeper::~RecoveryKeeper()
{
    flush();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

QString RecoveryKeeper::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery.txt");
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
    if (m_ws.store.markerCount() == 0)
        return;
    Snapshot snapshot{m_ws.pictureFileName, m_ws.store.markers(), m_ws.store.markerSize()};
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(snapshot); // an older one not yet written is no longer wanted
    }
    m_wake.notify_one();
}

void RecoveryKeeper::flush()
{
    m_timer.stop();
    takeSnapshot();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return !m_pending && !m_writing; });
}

int RecoveryKeeper::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

QString RecoveryKeeper::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void RecoveryKeeper::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        if (!m_pending)
            return;
        const Snapshot snapshot = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        lock.unlock();
        QString error;
        try {
            QDir().mkpath(QFileInfo(m_path).absolutePath());
            writeFileAtomically(m_path, markerFileText(snapshot.pictureName, snapshot.markers, snapshot.size));
        } catch (const AppError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        lock.lock();
        m_writing = false;
        ++m_writes;
        m_error = error;
        m_done.notify_all();
    }
}

} // namespace spotra
