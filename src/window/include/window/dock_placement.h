#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

class QDockWidget;
class QMainWindow;
class QSettings;

namespace spotra {

// Where the window's docks go and how large they are. A dock shown for the first time opens as
// large as its size hint asks, for its columns and rows: the window grows by what the dock needs
// where the screen has room, and the picture's area (or a dock beside it) gives the rest.
// From then on each dock keeps the size and place the user gives it, also from one start to the
// next (the docks' layout as QMainWindow::saveState() keeps it, and each dock's size, in the
// settings). Which docks are shown stays the program's choice: restoring hides and shows none.
class DockPlacement : public QObject {
    Q_OBJECT
public:
    DockPlacement(QMainWindow &window, QList<QDockWidget *> docks);

    void save(QSettings &settings) const;
    void restore(const QSettings &settings);
    // Whether this dock has had a size (so its size is now the user's).
    bool isPlaced(const QDockWidget &dock) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives a dock just shown its size: the one it had, or the one it asks for.
    void settle(QDockWidget *dock);
    void openWideEnough(QDockWidget *dock);
    void resizeDock(QDockWidget *dock, QSize size);

    QMainWindow &m_window;
    QList<QDockWidget *> m_docks;
    QHash<QString, QSize> m_sizes;
    // Docks shown whose size is still being settled: their sizes until then are not the user's.
    QSet<QString> m_settling;
};

} // namespace spotra
