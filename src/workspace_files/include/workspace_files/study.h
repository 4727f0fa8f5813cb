#pragma once

#include "codecs/sample_picture.h"
#include "workspace_files/picture_file.h"
#include "model/marker_class.h"
#include "model/marker_store.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace spotra {

class RecoveryKeeper;
class Workspace;

// Natural order of file names: runs of digits compare by their value (img2 before img10), the
// rest letter by letter without regard to case; names equal so far fall back to the plain order.
bool naturalLess(const QString &a, const QString &b);

// The subfolder of a study folder that keeps the counts, one marker text file per picture.
inline constexpr char StudyCountFolderName[] = "spotra-counts";

// What a study knows about the count of one of its pictures.
enum class CountState { NotCounted, Counted, Unreadable };

struct StudyPicture {
    QString name; // the file name in the study folder
    CountState state = CountState::NotCounted;
    std::array<std::uint32_t, MarkerClassCount> counts{}; // per class, when counted
    QString unreadableReason; // the reader's message, when the count file is unreadable
    // The picture itself is no longer in the folder (removed, or renamed while the study was
    // closed): the row stands for its count file, so that no count leaves the totals unseen.
    bool pictureGone = false;
    // The picture reader's message when the picture was last found unreadable; empty otherwise.
    QString pictureUnreadable;
    // The file's identity when listed, by which a rename is told from a removal and a new file:
    // a rename keeps the device, the inode, the size and the time of the last change of the
    // content; a new file that happens to get a freed inode has a time of its own.
    struct FileIdentity {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0;
        bool known() const { return inode != 0; }
        bool operator==(const FileIdentity &) const = default;
    };
    FileIdentity identity;

    std::uint32_t total() const;
    // Whether stepping through the study may open this picture: it is there and was not found
    // unreadable.
    bool canOpen() const { return !pictureGone && pictureUnreadable.isEmpty(); }
};

// A folder of pictures counted one after another: its pictures (the files of the folder whose
// names match the supported picture patterns, in any case, not its subfolders) in natural order,
// and each one's count kept in a marker text file named after the picture plus ".txt", in the
// folder's "spotra-counts" subfolder. A count file whose picture is gone is listed too, as a row
// of its own with its picture marked gone. When the folder cannot be written, the counts go to a
// folder of the study's own in the user's data folder instead (a count found there is newer than
// one in the study folder). A count file that cannot be read is never replaced: the picture's
// later counts go to a new name beside it.
class Study {
public:
    // Lists the folder and reads the counts of its pictures (only the marker lines of the count
    // files: no picture is decoded). dataRoot is where the counts of a folder that cannot be
    // written go (a folder per study under it); empty for the user's data folder. Fails when the
    // folder cannot be listed or holds no picture.
    static Study open(const QString &folder, const QString &dataRoot = QString());

    // The user's data folder for the counts of studies that cannot be kept beside their pictures.
    static QString defaultDataRoot();

    const QString &folder() const { return m_folder; }
    // Where the counts are written: the study folder's "spotra-counts", or its folder in the data root.
    const QString &countFolder() const { return m_countFolder; }
    bool countsElsewhere() const { return m_countsElsewhere; }

    int size() const { return int(m_pictures.size()); }
    const StudyPicture &picture(int index) const { return m_pictures[size_t(index)]; }
    QString picturePath(int index) const;
    // The row of the picture at this path, or -1.
    int indexOf(const QString &picturePath) const;
    // The first picture without a count, or the first picture when all have one.
    int firstToCount() const;

    // The file the count of the picture is read from (may not exist).
    QString countSource(int index) const;
    // The file the picture's count is written to: its count file, or for one that cannot be read a
    // free name beside it, chosen once.
    QString countTarget(int index) const;

    // Reads the picture's count file: the markers, as far as a store holds them, and the picture
    // counted; none for a picture not counted. A file that cannot be read leaves the picture
    // unreadable and fails with a message naming the file, the reader's reason and the name its
    // later counts go to.
    std::vector<MarkerCentre> readCount(int index);
    // Writes the markers (of this size) as the picture's count, through the one replacement path,
    // and counts them. Fails with a message naming the picture and the file; the study is unchanged.
    void writeCount(int index, const std::vector<Marker> &markers, std::int32_t size);
    // The same, giving the reason it failed (the file's error, naming it) instead of throwing.
    std::optional<QString> tryWriteCount(int index, const std::vector<Marker> &markers, std::int32_t size);
    // The picture's counts as they stand on screen, not yet written (for the live panel).
    void showCounts(int index, const std::array<std::uint16_t, MarkerClassCount> &counts);

    // The summary table: RFC 4180 CSV in UTF-8, CR LF line ends, the header
    // "picture,R,G,B,K,total" and one row per picture in study order, with empty cells for a
    // picture that is not counted. A name a spreadsheet would take for a formula is written as
    // text (csvTextField()).
    QByteArray summaryCsv() const;
    // Writes summaryCsv() to path through the one replacement path.
    void exportSummary(const QString &path) const;
    // The name the summary is proposed under: in the study folder, or where the counts go when
    // the study folder cannot be written (that folder is made if need be).
    QString proposedSummaryPath() const;

    // Lists the folder again and keeps the list true: pictures added are read in, a picture
    // renamed keeps its row and its count (the count file is renamed with it), and a picture
    // removed leaves the list unless its count file is still there (then its row stays, its picture
    // gone) or it is the row at keep, which stays (as gone) and is updated to its new place.
    // Returns whether the list changed. A folder that can no longer be listed changes nothing.
    bool refresh(int &keep);

    // Marks the picture found unreadable for the reader's reason; true when that is news (it was
    // not, or for another reason).
    bool markPictureUnreadable(int index, const QString &reason);
    void markPictureReadable(int index) { m_pictures[size_t(index)].pictureUnreadable.clear(); }

private:
    // The study's rows from a fresh listing: the pictures and the count files without one.
    std::vector<StudyPicture> listRows() const;
    // Reads the count of the row's count file into it (only its marker lines are counted).
    void readCountOf(StudyPicture &picture) const;
    QString countFileName(const StudyPicture &picture) const { return picture.name + QStringLiteral(".txt"); }
    QString countSourceOf(const QString &name) const;

    QString m_folder;
    QString m_countFolder;
    QString m_studyCountFolder; // the study folder's own, read from when the counts go elsewhere
    bool m_countsElsewhere = false;
    std::vector<StudyPicture> m_pictures;
    mutable QHash<QString, QString> m_asideNames; // by picture, chosen once for an unreadable file
};

// What a step through the study did.
struct StudyStep {
    // The row opened; -1 when no picture that can be read lies that way (nothing changed).
    int opened = -1;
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
// markers since they were read or written (only then is its count written). Opening a picture
// keeps the count of the one open before, so stepping through a study loses nothing.
class StudySession : public QObject {
    Q_OBJECT
public:
    StudySession(Workspace &ws, Study study, QObject *parent = nullptr);
    // Keeps nothing: the owner calls keepCount() first, where a failure can still be shown.
    ~StudySession() override;

    const Study &study() const { return m_study; }
    // The open picture's row, -1 before the first opens.
    int current() const { return m_current; }
    bool changed() const { return m_changed; }

    // Opens the picture at index with its count, after keeping the count of the picture open
    // now. All or nothing: when the count cannot be kept or the picture cannot be read, it
    // fails and the workspace stays as it was. A count file that cannot be read is no failure:
    // the picture opens without markers and the message is returned. What the reader noticed
    // about the picture's file goes to notes, where given. The picture is read with read
    // (readPictureFile where it is empty); a reading cancelled changes nothing.
    std::optional<QString> openPicture(int index, ReadingNotes *notes = nullptr, const PictureReader &read = {});
    // Writes the open picture's count if this program changed its markers.
    void keepCount();
    // Keeps the count as the program ends: never fails. When the count cannot be written, brings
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

private:
    void noteEdit();
    // Reads the picture at index with read, marking it unreadable on failure (and rethrowing).
    QImage readStudyPicture(int index, bool &news, ReadingNotes *notes, const PictureReader &read);
    // Shows the picture read from the row at index with its count.
    std::optional<QString> show(int index, QImage picture);
    void watchFolders();

    Workspace &m_ws;
    Study m_study;
    int m_current = -1;
    QString m_currentPath; // the path the open picture was opened from
    bool m_changed = false;
    bool m_opening = false;
    bool m_reading = false; // a picture is being read: the rows stay as they are
    QFileSystemWatcher m_watcher;
    QTimer m_refreshSoon; // gathers the watcher's reports of one change into one listing
};

} // namespace spotra
