#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QMainWindow;
class QTableWidget;

namespace spotra {

// Help > "Keyboard shortcuts": a table of every key of the window and what it does. The menus'
// access keys and the items' shortcuts are read from the window's menu bar and actions each time
// the dialog shows (an action with a shortcut outside the menus too), so the table says what the
// keys do now; the keys that are no actions (the class keys, scrolling, the end of typing in a
// number box, Enter in the study's table) are added after them.
class KeyboardShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyboardShortcutsDialog(QMainWindow *window);

    struct Entry {
        QString keys;    // as the menus show them ("Ctrl+O"), several separated by ", "
        QString meaning; // what the keys do

        bool operator==(const Entry &) const = default;
    };
    // The table's rows for the window as it is now.
    static QList<Entry> entriesOf(const QMainWindow &window);
    // Fills the table anew from the window (as each show does).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:

    QMainWindow &m_window;
    QTableWidget *m_table = nullptr;
};

} // namespace spotra
