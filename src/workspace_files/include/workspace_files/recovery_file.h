#pragma once

#include "model/marker_store.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace spotra {

struct Workspace;

// The count kept in the recovery file: the picture's name and the markers' classes and centres.
struct KeptMarker {
    MarkerClass cls;
    std::int32_t x, y;
};
struct KeptCount {
    QString pictureName;
    std::vector<KeptMarker> markers;
};

// The recovery file is a marker text file: its first line names the picture ("; " and the
// name, empty for the start picture), the markers follow one a line.
// Reads it; a missing, unreadable or damaged file fails with a message that says which.
KeptCount readRecoveryFile(const QString &path);

// Puts a kept count back: opens its picture (the start picture for an empty name) and adds its
// markers, as the import does. All or nothing where the picture is concerned: when it cannot be
// opened, the failure names it and the workspace is unchanged.
void restoreKeptCount(Workspace &ws, const KeptCount &count);

// Keeps the workspace's markers and picture name in the recovery file. A change only starts a
// short timer; when it runs out, the markers are copied and a background thread writes the file
// and renames it into place, so the pointer never waits for the disk and the file is replaced at
// most a few times a second. A count with no markers is not written, so the last count survives
// opening a picture or clearing the markers until new markers are placed.
class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 250;

    RecoveryKeeper(const Workspace &ws, const QString &path, QObject *parent = nullptr);
    // Writes what is still due and waits for it.
    ~RecoveryKeeper() override;

    // The recovery file in the user's data folder.
    static QString defaultPath();
    const QString &path() const { return m_path; }

    // The markers or the picture changed.
    void noteChange();
    // Writes the present count now, if it is due, and waits until the file is in place.
    void flush();
    // How many times the file has been replaced, and the last failure to replace it (empty
    // after a success). A failure is not shown: counting goes on, and the next change tries again.
    int writeCount() const;
    QString lastError() const;

private:
    struct Snapshot {
        QString pictureName;
        std::vector<Marker> markers;
        std::int32_t size;
    };
    void takeSnapshot();
    void run();

    const Workspace &m_ws;
    QString m_path;
    QTimer m_timer;
    bool m_due = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::optional<Snapshot> m_pending;
    bool m_writing = false;
    bool m_stop = false;
    int m_writes = 0;
    QString m_error;
    std::thread m_thread;
};

} // namespace spotra
