#pragma once

#include "codecs/sample_picture.h"
#include "model/marker_class.h"
#include "model/marker_store.h"

#include <QByteArray>
#include <QObject>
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
    QString unreadableReason; // the reader's message, when unreadable

    std::uint32_t total() const;
};

// A folder of pictures counted one after another: its pictures (the files of the folder whose
// names match the supported picture patterns, in any case, not its subfolders) in natural order,
// and each one's count kept in a marker text file named after the picture plus ".txt", in the
// folder's "spotra-counts" subfolder. When the folder cannot be written, the counts go to a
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
    // The picture's counts as they stand on screen, not yet written (for the live panel).
    void showCounts(int index, const std::array<std::uint16_t, MarkerClassCount> &counts);

    // The summary table: RFC 4180 CSV in UTF-8, CR LF line ends, the header
    // "picture,R,G,B,K,total" and one row per picture in study order, with empty cells for a
    // picture that is not counted.
    QByteArray summaryCsv() const;
    // Writes summaryCsv() to path through the one replacement path.
    void exportSummary(const QString &path) const;

private:
    QString m_folder;
    QString m_countFolder;
    QString m_studyCountFolder; // the study folder's own, read from when the counts go elsewhere
    bool m_countsElsewhere = false;
    std::vector<StudyPicture> m_pictures;
    mutable std::vector<QString> m_asideNames; // per picture, chosen once for an unreadable file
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
    // about the picture's file goes to notes, where given.
    std::optional<QString> openPicture(int index, ReadingNotes *notes = nullptr);
    // Writes the open picture's count if this program changed its markers.
    void keepCount();

signals:
    // The picture's row changed: its counts or its state.
    void pictureCountChanged(int index);
    // Another picture opened.
    void currentChanged(int index);

private:
    void noteEdit();

    Workspace &m_ws;
    Study m_study;
    int m_current = -1;
    bool m_changed = false;
    bool m_opening = false;
};

} // namespace spotra
