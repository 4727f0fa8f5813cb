#pragma once

#include "model/marker_store.h"
#include "workspace_files/picture_file.h"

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
// Reads it; a missing, unreadable or damaged file fails with a message that says which.
KeptCount readRecoveryFile(const QString &path);

// Puts a kept count back: opens its picture (the start picture for an empty name) with its
// markers, as a fresh history. All or nothing: when the picture cannot be opened, the failure
// names it and the workspace is unchanged. The picture is read with read (readPictureFile where
// it is empty); a reading cancelled changes nothing.
void restoreKeptCount(Workspace &ws, const KeptCount &count, const PictureReader &read = {});

// Keeps the workspace's markers and picture name in the recovery file. Every edit and every
// opened picture only starts a short timer; when it runs out, the markers are copied and written
// on a thread of the keeper's own, which renames the file into place, so the pointer never waits
// for the disk and the file is replaced at most a few times a second. A count with no markers is
// not written, so the last count survives opening a picture or clearing the markers until new
// markers are placed.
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
        QString pictureName;
        std::vector<Marker> markers;
        std::int32_t size;
    };
    void takeSnapshot();
    void startWriting();
    // Takes in the result of a finished write and starts the next one, if one waits.
    void collectWrite();

    const Workspace &m_ws;
    QString m_path;
    QTimer m_timer;
    bool m_due = false;
    QThreadPool m_pool; // one thread: the writes go in order, whatever else the program runs
    QFutureWatcher<QString> m_write;
    bool m_writing = false;
    std::optional<Snapshot> m_waiting; // taken while a write was under way
    int m_writes = 0;
    QString m_error;
};

} // namespace spotra
