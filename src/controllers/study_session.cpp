/*
 * Walks the pictures of a study in a workspace and writes a changed count back before another
 * picture takes its place. Opening runs keepCount(), then readStudyPicture(), which may throw and
 * leave the present picture shown, then show(), which hands the samples and markers to the
 * workspace. m_current is the row opened last, and m_shown says whether the workspace still holds
 * it; both are needed before the store's markers are taken as that row's. Changes in the watched
 * folders reach refresh() through a short timer, which is put off while a picture is being read.
 */
#include "controllers/study_session.h"

#include "controllers/recovery_file.h"
#include "controllers/study_messages.h"
#include "core/app_error.h"
#include "model/workspace.h"

#include <QFileInfo>

namespace spotra {

QString StudyStep::messages() const
{
    QStringList lines;
    for (const QString &message : skipped)
        lines.append(message);
    if (countUnreadable)
        lines.append(*countUnreadable);
    // A line ending in a letter gains a full stop; one ending in "." or "!" stays as it is.
    for (QString &line : lines)
        if (!line.isEmpty() && line.back().unicode() > u'.')
            line += QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

StudySession::StudySession(Workspace &ws, Study study, QObject *parent)
    : QObject(parent), m_ws(ws), m_study(std::move(study))
{
    connect(&ws, &Workspace::edited, this, &StudySession::noteEdit);
    // Any picture opened, the study's own too: show() says when it is the study's.
    connect(&ws, &Workspace::pictureChanged, this, [this] { m_shown = false; });
    // A further directory change starts the 100 ms over, so a burst of file writes ends in one
    // refresh.
    m_refreshSoon.setSingleShot(true);
    m_refreshSoon.setInterval(100);
    connect(&m_refreshSoon, &QTimer::timeout, this, &StudySession::refresh);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_refreshSoon, qOverload<>(&QTimer::start));
    watchFolders();
}

StudySession::~StudySession() = default;

void StudySession::watchFolders()
{
    // The count folder may appear later; the watcher takes a folder only once it is there.
    for (const QString &folder : {m_study.folder(), m_study.countFolder()})
        if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
}

void StudySession::noteEdit()
{
    // Edits of another picture (opened past the study) are none of the study's.
    if (!m_shown || !m_current)
        return;
    m_study.showCounts(*m_current, m_ws.store().classCounts());
    emit pictureCountChanged(*m_current);
}

bool StudySession::changed() const
{
    // Another picture opened past the study has a history of its own.
    return m_shown && m_current && !m_ws.history().isClean();
}

void StudySession::keepCount()
{
    if (!changed())
        return;
    m_ws.finishDrag();
    const std::optional<QString> notice = m_study.writeCount(*m_current, m_ws.store().markers(), m_ws.store().markerSize());
    // Only once writeCount() has returned: if it throws, the history stays unclean and the next
    // call tries again.
    m_ws.setClean();
    // The writing may have made the count folder, which could not be watched before.
    watchFolders();
    emit pictureCountChanged(*m_current);
    if (notice)
        emit countKeptBeside(*notice);
}

std::optional<QString> StudySession::keepCountAtExit(RecoveryKeeper &keeper)
{
    if (!changed())
        return std::nullopt;
    m_ws.finishDrag();
    const CountWriting writing = m_study.tryWriteCount(*m_current, m_ws.store().markers(), m_ws.store().markerSize());
    if (!writing.failure) {
        m_ws.setClean();
        emit pictureCountChanged(*m_current);
        return writing.notice;
    }
    const std::optional<QString> &failure = writing.failure;
    // The history stays unclean on this path. The keeper flushes before it is asked, as the
    // message depends on whether it holds the present count.
    keeper.flush();
    const QString picture = m_study.picturePath(*m_current);
    const QString &target = writing.target;
    if (keeper.holdsPresentCount())
        return StudyMessages::studyCountInRecoveryFile(picture, target, *failure, keeper.path()).message();
    if (m_ws.store().markerCount() == 0)
        return StudyMessages::studyEmptyCountLost(picture, target, *failure).message();
    return StudyMessages::studyCountLost(picture, target, *failure, keeper.path(), keeper.lastError()).message();
}

void StudySession::refresh()
{
    // A refresh now could change the rows while readStudyPicture() still uses its index and its
    // reference to one.
    if (m_reading) { // listed once the picture read now is shown
        m_refreshSoon.start();
        return;
    }
    m_refreshSoon.stop();
    std::vector<int> recounted;
    const bool listChanges = m_study.refresh(m_current, &recounted);
    watchFolders();
    // The open picture's row shows its markers as they stand, not what another program wrote.
    if (changed())
        m_study.showCounts(*m_current, m_ws.store().classCounts());
    // The indexes in recounted are signalled only when the list itself is unchanged; otherwise
    // listChanged() stands for them all.
    if (listChanges) {
        emit listChanged();
        return;
    }
    for (int index : recounted)
        emit pictureCountChanged(index);
}

QImage StudySession::readStudyPicture(int index, bool &news, ReadingNotes *notes, const PictureReader &read)
{
    news = false;
    const StudyPicture &row = m_study.picture(index);
    if (row.pictureGone)
        throw StudyMessages::studyPictureGone(m_study.picturePath(index), m_study.countSource(index));
    try {
        m_reading = true;
        QImage picture = readPictureWith(read, m_study.picturePath(index), notes).samples;
        m_reading = false;
        if (!row.pictureUnreadable.isEmpty()) {
            m_study.markPictureReadable(index);
            emit pictureCountChanged(index);
        }
        return picture;
    } catch (const AppError &e) {
        m_reading = false;
        news = m_study.markPictureUnreadable(index, e.message());
        if (news)
            emit pictureCountChanged(index);
        throw;
    } catch (...) {
        // Other exceptions leave the row's mark alone, but m_reading must still fall, or refresh()
        // would put itself off for good.
        m_reading = false;
        throw;
    }
}

std::optional<QString> StudySession::show(int index, QImage picture)
{
    const QString path = m_study.picturePath(index);
    std::vector<MarkerCentre> markers;
    std::optional<QString> unreadable;
    try {
        markers = m_study.readCount(index);
    } catch (const AppError &e) {
        // An unreadable count does not keep the picture from opening: it is shown without markers,
        // and the reason goes back to the caller.
        unreadable = e.message();
    }
    m_ws.openPicture(std::move(picture), path, markers);
    // Set after openPicture(), whose pictureChanged signal clears it.
    m_shown = true;
    m_current = index; // the workspace's history is new, and clean
    emit pictureCountChanged(index);
    emit currentChanged(index);
    return unreadable;
}

std::optional<QString> StudySession::openPicture(int index, ReadingNotes *notes, const PictureReader &read)
{
    // Written while the store still holds the old picture's markers; a failure here stops the
    // opening.
    keepCount();
    bool news = false;
    QImage picture = readStudyPicture(index, news, notes, read);
    return show(index, std::move(picture));
}

StudyStep StudySession::step(int direction, const PictureReader &read)
{
    keepCount();
    // The list is brought up to date before m_current is used: from row 4, direction -1 starts at
    // row 3.
    refresh();
    // Before any picture opened, a step forward starts at the first row and one back finds none.
    const int start = m_current ? *m_current + direction : (direction > 0 ? 0 : -1);
    return stepFrom(start, direction, read);
}

// Tries the rows from firstToCount() to the end, then those before it backwards: with 6 rows and
// first at 4, the order is 4, 5, 3, 2, 1, 0.
StudyStep StudySession::openFirst(const PictureReader &read)
{
    const int first = m_study.firstToCount();
    StudyStep step = stepFrom(first, 1, read);
    if (!step.opened) {
        StudyStep before = stepFrom(first - 1, -1, read);
        before.skipped = step.skipped + before.skipped;
        step = before;
    }
    return step;
}

// Opens the first row that can be read, going from start by direction; past either end it returns
// with opened unset. Only an AppError from the reading moves it on to the next row, other failures
// reach the caller.
StudyStep StudySession::stepFrom(int start, int direction, const PictureReader &read)
{
    keepCount();
    StudyStep step;
    for (int i = start; i >= 0 && i < m_study.size(); i += direction) {
        if (m_study.picture(i).pictureGone)
            continue;
        QImage picture;
        bool news = false;
        try {
            picture = readStudyPicture(i, news, &step.notes, read);
        } catch (const AppError &) {
            // Drops the failed reading's notes, so that those returned belong to the picture
            // opened.
            step.notes = {};
            if (news)
                step.skipped.append(
                    StudyMessages::studyPictureSkipped(m_study.picturePath(i), m_study.picture(i).pictureUnreadable).message());
            continue;
        }
        step.countUnreadable = show(i, std::move(picture));
        step.opened = i;
        return step;
    }
    return step;
}

} // namespace spotra
