#pragma once

#include "controllers/study_session.h"
#include "workspace_files/picture_file.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace spotra {

class RecoveryKeeper;
class Workspace;

// The life of the study open in a workspace: opening a folder as a study, stepping through its
// pictures, keeping the open picture's count, and closing it when another picture takes its place.
// Every command keeps the count of the picture open now before it leaves it; a count that cannot be
// written fails the command and leaves everything as it was.
class StudyController : public QObject {
    Q_OBJECT
public:
    // How a folder is listed as a study (Study::open, or the window's own around it).
    using FolderLister = std::function<Study(const QString &folder)>;

    explicit StudyController(Workspace &ws, QObject *parent = nullptr);
    // A study still open keeps its count now, where a failure can only be logged.
    ~StudyController() override;

    // What the study's pictures are read with (readPictureFile where it is empty).
    void setPictureReader(PictureReader read) { m_read = std::move(read); }
    // What folders are listed with (Study::open with the user's data folder where it is empty).
    void setFolderLister(FolderLister list) { m_list = std::move(list); }

    // The open study, or none.
    const StudySession *session() const { return m_session.get(); }
    bool isOpen() const { return m_session != nullptr; }

    // Opens the folder as a study, after keeping the count of the picture open now; the first
    // picture without a count opens (see StudySession::openFirst). When the folder cannot be listed
    // or none of its pictures be read, nothing changes (a study open before stays open).
    StudyStep open(const QString &folder);
    // Opens the study's picture at index, keeping the count of the one open now; with no study
    // open, or an index outside it, nothing happens (the step opened nothing).
    StudyStep openPicture(int index);
    // Steps through the study, +1 next, -1 previous, past the pictures that cannot be read.
    StudyStep step(int direction);
    // Keeps the open picture's count, if it changed (throws when it cannot be written).
    void keepCount();
    // Leaves the study for another picture: keeps the open picture's count, then runs open, which
    // puts the other picture in the workspace, then closes the study. When the count cannot be
    // written or open throws, the study stays open as it was.
    void leaveFor(const std::function<void()> &open);
    // Keeps the count as the program ends (see StudySession::keepCountAtExit): never fails; the
    // message for the user, if any.
    std::optional<QString> keepCountAtExit(RecoveryKeeper &keeper);
    // Writes the study's summary table to path, holding the open picture's count as it stands.
    void exportSummary(const QString &path);

signals:
    // A study opened, or another took its place: the session of the open study.
    void opened(const StudySession *session);
    // The study closed: another picture took its place (not another study: see opened). The
    // session is no longer the controller's, and goes once this has been heard.
    void closed();
    // The count of the open picture was kept under a new name beside its file: the message.
    void countKeptBeside(const QString &message);

private:
    void close();

    Workspace &m_ws;
    PictureReader m_read;
    FolderLister m_list;
    std::unique_ptr<StudySession> m_session;
};

} // namespace spotra
