#include "controllers/study_controller.h"

#include "core/app_error.h"
#include "model/workspace.h"

namespace spotra {

StudyController::StudyController(Workspace &ws, QObject *parent) : QObject(parent), m_ws(ws) {}

StudyController::~StudyController()
{
    if (!m_session)
        return;
    try {
        m_session->keepCount();
    } catch (const AppError &e) {
        qWarning("%s", qPrintable(e.message()));
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

StudyStep StudyController::open(const QString &folder)
{
    keepCount();
    auto session = std::make_unique<StudySession>(m_ws, m_list ? m_list(folder) : Study::open(folder));
    // The first picture opens before the study takes the place of the one open now, so that a
    // reading cancelled leaves that as it was.
    const StudyStep first = session->openFirst(m_read);
    connect(session.get(), &StudySession::countKeptBeside, this, &StudyController::countKeptBeside);
    // The study open before goes once those who show it have taken the new one.
    const std::unique_ptr<StudySession> before = std::exchange(m_session, std::move(session));
    emit opened(m_session.get());
    return first;
}

StudyStep StudyController::openPicture(int index)
{
    StudyStep step;
    if (!m_session || index < 0 || index >= m_session->study().size())
        return step;
    step.countUnreadable = m_session->openPicture(index, &step.notes, m_read);
    step.opened = index;
    return step;
}

StudyStep StudyController::step(int direction)
{
    return m_session ? m_session->step(direction, m_read) : StudyStep{};
}

void StudyController::keepCount()
{
    if (m_session)
        m_session->keepCount();
}

void StudyController::leaveFor(const std::function<void()> &open)
{
    keepCount();
    open();
    close();
}

std::optional<QString> StudyController::keepCountAtExit(RecoveryKeeper &keeper)
{
    return m_session ? m_session->keepCountAtExit(keeper) : std::nullopt;
}

void StudyController::exportSummary(const QString &path)
{
    if (!m_session)
        return;
    // The table holds the open picture's count as it stands.
    m_session->keepCount();
    m_session->study().exportSummary(path);
}

void StudyController::close()
{
    // Those who show the study let go of it before it goes.
    const std::unique_ptr<StudySession> closing = std::move(m_session);
    if (closing)
        emit closed();
}

} // namespace spotra
