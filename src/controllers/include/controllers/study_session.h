#pragma once

#include "controllers/study.h"
#include "workspace_files/picture_file.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace spotra {

class RecoveryKeeper;
class Workspace;

// What a step through the study did.
struct StudyStep {
    // The row opened (from 0); none when no picture that can be read lies that way (nothing changed).
    std::optional<int> opened;
    // For each picture found unreadable on the way for the first time, the message saying so.
    QStringList skipped;
    // The message of a count file of the opened picture that could not be read.
    std::optional<QString> countUnreadable;
    // What was noticed while reading the opened picture (its file ends early).
    ReadingNotes notes;

    // Every message of the step, one a line, for one error box; empty when there are none.
    QString messages() const;
};

// A study open in a workspace: the picture open in it, and whether this program changed its
// markers since they were read or written (only then is its count written): whether the
// workspace's history has left the clean state, the one last read or written. Opening a picture
// keeps the count of the one open before, so stepping through a study loses nothing.
class StudySession : public QObject {
    Q_OBJECT
public:
    StudySession(Workspace &ws, Study study, QObject *parent = nullptr);
    // Keeps nothing: the owner calls keepCount() first, where a failure can still be shown.
    ~StudySession() override;

    const Study &study() const { return m_study; }
    // The open picture's row; none before the first opens.
    std::optional<int> current() const { return m_current; }
    bool changed() const;

    // Opens the picture at index with its count, after keeping the count of the picture open
    // now. All or nothing: when the count cannot be kept or the picture cannot be read, it
    // fails and the workspace stays as it was. A count file that cannot be read is no failure:
    // the picture opens without markers and the message is returned. What the reader noticed
    // about the picture's file goes to notes, where given. The picture is read with read
    // (readPictureFile where it is empty); a reading cancelled changes nothing.
    std::optional<QString> openPicture(int index, ReadingNotes *notes = nullptr, const PictureReader &read = {});
    // Writes the open picture's count if this program changed its markers. When it goes to a new
    // name (its file changed elsewhere meanwhile), countKeptBeside() says so.
    void keepCount();
    // Keeps the count as the program ends: never fails. The message of a count kept under a new
    // name is returned. When the count cannot be written, brings
    // the recovery file (kept by keeper) up to date and gives the message for the user: why the
    // count was not kept, and whether the recovery file holds it (Edit > Recover last count brings
    // it back) or not.
    std::optional<QString> keepCountAtExit(RecoveryKeeper &keeper);

    // Keeps the open picture's count, lists the folder again, and opens the next picture that can
    // be read in this direction (+1 or -1), passing over those that cannot (each is marked so, and
    // said once) and the rows whose picture is gone. When there is none, nothing else changes.
    // Each picture is read with read (readPictureFile where it is empty: the window reads off its
    // thread and the picture is shown on it); while a read is under way the folder is not listed
    // again, so the rows stay where they are. A reading cancelled (ReadingCancelled) ends the step
    // with the open picture and the study's place as they were; the pictures found unreadable
    // before it stay marked.
    StudyStep step(int direction, const PictureReader &read = {});
    // The same from the row start on, start included.
    StudyStep stepFrom(int start, int direction, const PictureReader &read = {});
    // Opens the first picture to count that can be read: from firstToCount() on, or else the
    // nearest one before it.
    StudyStep openFirst(const PictureReader &read = {});
    // Lists the study folder again (see Study::refresh); the folder is watched, so this runs by
    // itself soon after a change.
    void refresh();

signals:
    // The picture's row changed: its counts or its state.
    void pictureCountChanged(int index);
    // Another picture opened.
    void currentChanged(int index);
    // Rows came, went or moved: every index may have changed.
    void listChanged();
    // The count of the open picture was kept under a new name beside its file, which another
    // window or program had changed: the message for the user.
    void countKeptBeside(const QString &message);

private:
    void noteEdit();
    // Reads the picture at index with read, marking it unreadable on failure (and rethrowing).
    QImage readStudyPicture(int index, bool &news, ReadingNotes *notes, const PictureReader &read);
    // Shows the picture read from the row at index with its count.
    std::optional<QString> show(int index, QImage picture);
    void watchFolders();

    Workspace &m_ws;
    Study m_study;
    std::optional<int> m_current;
    bool m_shown = false; // the workspace shows the picture at m_current (no other opened since)
    bool m_reading = false; // a picture is being read: the rows stay as they are
    QFileSystemWatcher m_watcher;
    QTimer m_refreshSoon; // gathers the watcher's reports of one change into one listing
};

} // namespace spotra
