#include "window/dock_placement.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace spotra {

namespace {

const QString StateKey = QStringLiteral("window/docks");
const QString SizesKey = QStringLiteral("window/dockSizes");
// What the layout of the docks is kept as; a state of another version is not restored.
constexpr int StateVersion = 1;

} // namespace

DockPlacement::DockPlacement(QMainWindow &window, QList<QDockWidget *> docks)
    : QObject(&window), m_window(window), m_docks(std::move(docks))
{
    for (QDockWidget *dock : m_docks)
        dock->installEventFilter(this);
}

bool DockPlacement::isPlaced(const QDockWidget &dock) const
{
    return m_sizes.contains(dock.objectName());
}

void DockPlacement::save(QSettings &settings) const
{
    settings.setValue(StateKey, m_window.saveState(StateVersion));
    QVariantMap sizes;
    for (auto it = m_sizes.begin(); it != m_sizes.end(); ++it)
        sizes.insert(it.key(), it.value());
    settings.setValue(SizesKey, sizes);
}

void DockPlacement::restore(const QSettings &settings)
{
    const QByteArray state = settings.value(StateKey).toByteArray();
    if (state.isEmpty())
        return;
    // The state holds each dock's visibility at the close: the program decides that anew.
    QList<bool> hidden;
    for (QDockWidget *dock : m_docks)
        hidden.append(dock->isHidden());
    if (!m_window.restoreState(state, StateVersion))
        return;
    for (qsizetype i = 0; i < m_docks.size(); ++i)
        m_docks[i]->setHidden(hidden[i]);
    const QVariantMap sizes = settings.value(SizesKey).toMap();
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        if (const QSize size = it.value().toSize(); size.isValid() && !size.isEmpty())
            m_sizes.insert(it.key(), size);
}

bool DockPlacement::eventFilter(QObject *watched, QEvent *event)
{
    auto *dock = qobject_cast<QDockWidget *>(watched);
    if (dock && event->type() == QEvent::Show && !m_settling.contains(dock->objectName())) {
        // Once the window has laid the dock out.
        m_settling.insert(dock->objectName());
        QTimer::singleShot(0, this, [this, guarded = QPointer<QDockWidget>(dock)] {
            if (guarded)
                settle(guarded);
        });
    } else if (dock && event->type() == QEvent::Resize && dock->isVisible() && !dock->isFloating()
               && !m_settling.contains(dock->objectName())) {
        m_sizes.insert(dock->objectName(), dock->size());
    }
    return QObject::eventFilter(watched, event);
}

void DockPlacement::settle(QDockWidget *dock)
{
    const QString name = dock->objectName();
    if (!dock->isVisible() || dock->isFloating()) {
        m_settling.remove(name);
        return;
    }
    if (const auto kept = m_sizes.constFind(name); kept != m_sizes.constEnd())
        resizeDock(dock, *kept);
    else
        openWideEnough(dock);
}

void DockPlacement::openWideEnough(QDockWidget *dock)
{
    const QSize wanted = dock->sizeHint().expandedTo(dock->size());
    // The window grows by what the dock lacks, across and (beside another dock) along, as far as
    // the screen allows, and moves back onto the screen where it would pass its edge.
    const QSize lacking = (wanted - dock->size()).expandedTo(QSize(0, 0));
    if (!lacking.isNull() && !(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && m_window.screen()) {
        const QRect screen = m_window.screen()->availableGeometry();
        const QRect frame = m_window.frameGeometry();
        const QSize grow(std::clamp(screen.width() - frame.width(), 0, lacking.width()),
                         std::clamp(screen.height() - frame.height(), 0, lacking.height()));
        if (!grow.isNull()) {
            const QPoint past(std::max(0, frame.right() + grow.width() - screen.right()),
                              std::max(0, frame.bottom() + grow.height() - screen.bottom()));
            if (!past.isNull())
                m_window.move(m_window.pos() - past);
            m_window.resize(m_window.size() + grow);
        }
    }
    // The rest comes from the picture's area, once the window has its new size.
    resizeDock(dock, wanted);
}

void DockPlacement::resizeDock(QDockWidget *dock, QSize size)
{
    QTimer::singleShot(0, this, [this, guarded = QPointer<QDockWidget>(dock), size] {
        if (!guarded)
            return;
        if (guarded->isVisible() && !guarded->isFloating()) {
            m_window.resizeDocks({guarded.data()}, {size.width()}, Qt::Horizontal);
            m_window.resizeDocks({guarded.data()}, {size.height()}, Qt::Vertical);
        }
        // Its size from now on is the user's.
        QTimer::singleShot(0, this, [this, guarded] {
            if (!guarded)
                return;
            m_settling.remove(guarded->objectName());
            if (guarded->isVisible() && !guarded->isFloating())
                m_sizes.insert(guarded->objectName(), guarded->size());
        });
    });
}

} // namespace spotra
