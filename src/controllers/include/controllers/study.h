#pragma once

#include "model/marker_class.h"
#include "model/marker_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace spotra {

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
    // The count file the row was last read from or written to, and its identity then (looked at
    // without following a link), by which a count written by another program is noticed.
    QString countFile;
    FileIdentity countIdentity;

    std::uint32_t total() const;
    // Whether stepping through the study may open this picture: it is there and was not found
    // unreadable.
    bool canOpen() const { return !pictureGone && pictureUnreadable.isEmpty(); }
};

// What writing a count did.
struct CountWriting {
    QString target;                 // the file the count went to, or was to go to
    std::optional<QString> failure; // why it could not be written (the file's error, naming it)
    // The message for the user when the count went to a new name because its file had been
    // changed by another window or program since it was read.
    std::optional<QString> notice;
};

// A folder of pictures counted one after another: its pictures (the files of the folder whose
// names match the supported picture patterns, in any case, not its subfolders) in natural order,
// and each one's count kept in a marker text file in the folder's "spotra-counts" subfolder:
// "<picture>.txt", or "<picture>-<n>.txt" (n from 2) for a count kept beside one that could not
// be read or replaced, or that another program changed meanwhile; of a picture's count files the
// one with the highest n is its count. Other files there (a picture's "<picture>.regions.geojson",
// "spotra-classes.json") are no counts. A count file whose picture is gone is listed too, as a row
// of its own with its picture marked gone (not in the summary). When the folder cannot be written,
// or its "spotra-counts" is no folder of its own (a link, a file), the counts go to a folder of the
// study's own in the user's data folder instead (a count found there is newer than one in the
// study folder). The program names these files by itself, so it follows no link there: a count
// file that is a link, a folder, a pipe or an executable file is neither read nor replaced, and
// nor is one that cannot be read, nor one another program changed since it was read; the
// picture's later counts go to a new name beside it.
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
    // The study folder's "spotra-counts" is no folder of its own (a link, a file, a pipe): it is
    // left alone, neither read nor written, and the counts go elsewhere.
    bool countFolderLeftAlone() const { return m_countFolderLeftAlone; }

    int size() const { return int(m_pictures.size()); }
    const StudyPicture &picture(int index) const { return m_pictures[size_t(index)]; }
    QString picturePath(int index) const;
    // The row of the picture at this path, if it has one.
    std::optional<int> indexOf(const QString &picturePath) const;
    // The first picture without a count, or the first picture when all have one.
    int firstToCount() const;

    // The file the count of the picture is read from, its count file with the highest number (may
    // not exist), as the count folder was last listed.
    QString countSource(int index) const;
    // The file the picture's count is written to while its count file stays as it was read: that
    // file, or for one that cannot be read or replaced the next free name beside it.
    QString countTarget(int index) const;

    // Reads the picture's count file, as it is on disk now: the markers, as far as a store holds
    // them, and the picture counted; none for a picture not counted. What was read is remembered,
    // so that writing the count can tell a change made meanwhile by another window or program. A
    // file that cannot be read or replaced leaves the picture unreadable and fails with a message
    // naming the file, the reason and the name its later counts go to.
    std::vector<MarkerCentre> readCount(int index);
    // Writes the markers (of this size) as the picture's count, through the one replacement path
    // (no link followed), and counts them. When the count file changed since it was read here, the
    // count goes to the next free name beside it instead, and the message saying so is returned.
    // Fails with a message naming the picture and the file; the study is unchanged.
    std::optional<QString> writeCount(int index, const std::vector<Marker> &markers, std::int32_t size);
    // The same, giving the reason it failed instead of throwing.
    CountWriting tryWriteCount(int index, const std::vector<Marker> &markers, std::int32_t size);
    // The picture's counts as they stand on screen, not yet written (for the live panel).
    void showCounts(int index, const std::array<std::uint16_t, MarkerClassCount> &counts);

    // The summary table: RFC 4180 CSV in UTF-8, CR LF line ends, the header
    // "picture,R,G,B,K,total" and one row per picture in study order, with empty cells for a
    // picture that is not counted. The folder and the count files are read as they are on disk
    // now (another program may have counted meanwhile); a count whose picture is gone is left out. A name a spreadsheet would take for a formula is written as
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
    // gone) or it is the row at keep, which stays (as gone) and is updated to its new place
    // (keep may be none: no row is kept).
    // A count file changed by another program is read again (its row's index goes to recounted,
    // where given). Returns whether the list changed. A folder that can no longer be listed
    // changes nothing.
    bool refresh(std::optional<int> &keep, std::vector<int> *recounted = nullptr);

    // Marks the picture found unreadable for the reader's reason; true when that is news (it was
    // not, or for another reason).
    bool markPictureUnreadable(int index, const QString &reason);
    void markPictureReadable(int index) { m_pictures[size_t(index)].pictureUnreadable.clear(); }

private:
    // What the count of a picture was read from, and where its next count goes.
    struct CountBaseline {
        QString source;  // the count file read (it may not have existed)
        QByteArray stamp; // what it held then (see the stamp in study.cpp)
        QString target;  // where the count is written while the source stays as it was
    };

    // The study's rows from a fresh listing: the pictures and the count files without one.
    std::vector<StudyPicture> listRows() const;
    // Lists the count folders again: the count files there, by picture.
    void rescanCountFiles() const;
    // Reads the count of the row's count file into it (only its marker lines are counted).
    void readCountOf(StudyPicture &picture) const;
    QString countSourceOf(const QString &name) const;
    // The first name after the picture's count files in the count folder.
    QString nextCountFile(const QString &name) const;
    // Moves the count files of a renamed picture to its new name, unless that has count files.
    void moveCountFiles(const QString &from, const QString &to);

    QString m_folder;
    QString m_countFolder;
    // The study folder's own, read from when the counts go elsewhere; empty when it is no folder
    // of its own (a link, a file).
    QString m_studyCountFolder;
    bool m_countsElsewhere = false;
    bool m_countFolderLeftAlone = false;
    std::vector<StudyPicture> m_pictures;
    // The highest number of each picture's count files (1 for "<picture>.txt"), in the count
    // folder and in the study's own when the counts go elsewhere, as last listed.
    mutable QHash<QString, int> m_countFiles;
    mutable QHash<QString, int> m_studyCountFiles;
    QHash<QString, CountBaseline> m_baselines; // by picture, for the counts read or written here
};

} // namespace spotra
