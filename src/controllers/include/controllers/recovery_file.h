#pragma once

#include "model/marker_store.h"
#include "workspace_files/picture_file.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <optional>
#include <vector>

namespace spotra {

class Workspace;

// The count kept in the recovery file: the picture's name and the markers' classes and centres.
struct KeptCount {
    QString pictureName;
    std::vector<MarkerCentre> markers;
};

// The recovery file is a marker text file: its first line names the picture ("; " and the
// name, empty for the start picture), the markers follow one a line.
// Reads it; a missing, unreadable or damaged file fails with a message that says which. A
// symbolic link at the name is not followed: it fails as unreadable.
KeptCount readRecoveryFile(const QString &path);

// A count in the recovery folder that a window no longer running left behind.
struct KeptCountFile {
    QString path;
    QString pictureName; // empty for the start picture
    int markers = 0;
    QDateTime written;
};

// Every count in the recovery folder that no running window keeps, newest first: the files of
// windows that are gone (whose lock can be taken, or whose lock file is gone), and the single
// recovery file of earlier versions ("recovery.txt"). A window's own files, and those of any other
// window still running, in this program or another, are never among them. Only regular files
// that read as a kept count are listed; links are not followed. ownWindow: the files of the
// window of this name (a keeper's) are left out even when it could not take its lock.
std::vector<KeptCountFile> keptCountsOfGoneWindows(const QString &folder, const QString &ownWindow = QString());

// Puts a kept count back: opens its picture (the start picture for an empty name) with its
// markers, as a fresh history. All or nothing: when the picture cannot be opened, the failure
// names it and the workspace is unchanged. The picture is read with read (readPictureFile where
// it is empty); a reading cancelled changes nothing.
void restoreKeptCount(Workspace &ws, const KeptCount &count, const PictureReader &read = {});

// Keeps the workspace's markers and picture name in a recovery file of the window's own, one
// file for each picture it counts, in the recovery folder: "recovery-<process>-<start token>-
// <picture>.txt", where <picture> is the picture's file name in letters, digits, ".", "_" and
// "-" (others as "_"), at most 32 of them, and 8 hexadecimal digits of its path's SHA-1 ("start"
// for the start picture). While the keeper lives it holds an open-file-description lock on its
// lock file "recovery-<process>-<start token>.lock" beside them: a count file whose lock can be
// taken belongs to a window that is gone, whatever process has its number now. Every edit and every
// opened picture only starts a short timer; when it runs out, the markers are copied and written
// on a thread of the keeper's own, which renames the file into place, so the pointer never waits
// for the disk and the file is replaced at most a few times a second. A count with no markers is
// not written, so the last count survives opening a picture or clearing the markers until new
// markers are placed.
class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 250;

    // How many counts of gone windows the folder keeps: the oldest beyond are removed when a
    // keeper first writes, so that the folder does not grow without end.
    static constexpr int GoneCountsKept = 20;

    // folder: the recovery folder, made when the first count is written.
    RecoveryKeeper(const Workspace &ws, const QString &folder, QObject *parent = nullptr);
    // Writes what is still due, waits for it and lets the lock go: the files stay, as counts of
    // a window that is gone.
    ~RecoveryKeeper() override;

    // The recovery folder in the user's data folder.
    static QString defaultFolder();
    const QString &folder() const { return m_folder; }
    // The file that keeps the count of the picture open now.
    QString path() const;
    // The file that keeps the count of the named picture (empty: the start picture).
    QString pathFor(const QString &pictureName) const;
    // The counts in the folder that no running window keeps, newest first (never this keeper's).
    std::vector<KeptCountFile> keptCountsOfGoneWindows() const;

    // The markers or the picture changed (the keeper hears the workspace's own reports; this is
    // for a change it cannot hear).
    void noteChange();
    // Writes the present count now, if it is due, and waits until the file is in place.
    void flush();
    // How many times the file has been written, and the last failure to write it (empty after a
    // success). A failure is logged, not shown: counting goes on, and the next change tries again.
    int writeCount() const { return m_writes; }
    QString lastError() const { return m_error; }
    // Whether the file holds the workspace's count as it stands, as far as the keeper knows:
    // after flush(), when the last write succeeded and the count has markers (a count without
    // any is never written).
    bool holdsPresentCount() const;

private:
    struct Snapshot {
        QString path;
        QString pictureName;
        std::vector<Marker> markers;
        std::int32_t size;
    };
    void takeSnapshot();
    void startWriting();
    // Takes in the result of a finished write and starts the next one, if one waits.
    void collectWrite();
    // Takes the window's lock before its first file is written; removes the oldest counts of
    // gone windows the first time.
    void holdLock();

    const Workspace &m_ws;
    QString m_folder;
    QString m_windowName; // "recovery-<process>-<start token>"
    int m_lockFd = -1;
    QString m_lockPath;
    bool m_pruned = false;
    QTimer m_timer;
    bool m_due = false;
    // A thread of its own, apart from the worker pool: the writes go in order, and never wait
    // behind a detection or anything else the program runs.
    QThreadPool m_pool;
    QFutureWatcher<QString> m_write;
    bool m_writing = false;
    std::optional<Snapshot> m_waiting; // taken while a write was under way
    int m_writes = 0;
    QString m_error;
};

} // namespace spotra
