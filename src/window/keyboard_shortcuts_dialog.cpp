/*
 * Collects the window's keyboard shortcuts and shows them in a two-column, read-only table.
 * entriesOf() walks the menu bar first, then the window's remaining actions, and ends with fixed
 * entries for keys that widgets handle themselves. A set of the actions already listed runs
 * through the first two passes so that none appears twice. refresh() rebuilds the table from that
 * list each time the dialog is shown.
 */
#include "window/keyboard_shortcuts_dialog.h"

#include "model/marker_class.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace spotra {

namespace {

// An item's text as it reads: the access key's "&" gone, a written "&&" one "&".
QString plainText(QString text)
{
    // The doubled "&&" is parked as a control character first, since removing single "&" would
    // take both of its halves. "Cut && &Paste" becomes "Cut \x01 &Paste", then "Cut \x01 Paste",
    // then "Cut & Paste".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString keyText(const QKeySequence &keys)
{
    // NativeText writes the keys as the platform does, so the result is for display and not for
    // storing or comparing.
    return keys.toString(QKeySequence::NativeText);
}

QString keysText(const QList<QKeySequence> &keys)
{
    QStringList texts;
    for (const QKeySequence &k : keys)
        texts << keyText(k);
    return texts.join(QStringLiteral(", "));
}

// The items of a menu with a shortcut, the submenus' too, in menu order.
void addMenuItems(const QMenu &menu, QList<KeyboardShortcutsDialog::Entry> &entries, QSet<const QAction *> &listed)
{
    // A submenu is entered where it stands, which keeps the menu order; the item that opens it
    // gets no entry of its own.
    for (const QAction *item : menu.actions()) {
        if (item->isSeparator())
            continue;
        if (const QMenu *sub = item->menu()) {
            addMenuItems(*sub, entries, listed);
            continue;
        }
        // An action can sit in several menus, and the later search through the window's children
        // finds menu actions again. The set keeps only the first place it was met.
        if (item->shortcuts().isEmpty() || listed.contains(item))
            continue;
        listed.insert(item);
        entries.append({keysText(item->shortcuts()), plainText(item->text())});
    }
}

} // namespace

KeyboardShortcutsDialog::KeyboardShortcutsDialog(QMainWindow *window) : QDialog(window), m_window(*window)
{
    setObjectName(QStringLiteral("keyboardShortcutsDialog"));
    setWindowTitle(tr("Keyboard shortcuts"));
    // The window stays usable while the list is open.
    setModal(false);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("keyboardShortcutsTable"));
    m_table->setHorizontalHeaderLabels({tr("Key"), tr("What it does")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("keyboardShortcutsCloseButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(560, 520);
}

// Reads only the window passed in, never the dialog's table. The order of the passes matters: the
// menus go first so that an action found both there and among the children keeps its place in menu
// order.
QList<KeyboardShortcutsDialog::Entry> KeyboardShortcutsDialog::entriesOf(const QMainWindow &window)
{
    QList<Entry> entries;
    QSet<const QAction *> listed;
    // Each menu by its access key, then its items with a shortcut.
    const QList<QAction *> menus = window.menuBar()->actions();
    for (const QAction *top : menus) {
        const QMenu *menu = top->menu();
        if (!menu)
            continue;
        // A title such as "&File" gives Alt+F. A title without an access key gives an empty
        // sequence; the menu then has no entry of its own, but its items are still listed.
        const QKeySequence access = QKeySequence::mnemonic(top->text());
        if (!access.isEmpty())
            entries.append({keyText(access), tr("Open the %1 menu (in it, the underlined letter of an item chooses the item)")
                                                 .arg(plainText(top->text()))});
        addMenuItems(*menu, entries, listed);
    }
    // An action with a shortcut outside the menus still takes its keys. (Those of a widget's own,
    // such as the picture's class keys, are told below with the widget they need.)
    for (const QAction *action : window.findChildren<QAction *>()) {
        if (action->shortcuts().isEmpty() || listed.contains(action) || action->shortcutContext() != Qt::WindowShortcut)
            continue;
        listed.insert(action);
        entries.append({keysText(action->shortcuts()), plainText(action->text())});
    }

    // The keys the picture takes while it has the keyboard.
    QStringList numbers, letters;
    for (MarkerClass c : AllMarkerClasses) {
        // Qt's digit and letter key codes run in sequence, so a class key is found by adding an
        // offset: index 0 gives the key 1 and index 2 the key 3, while the letter 'G' is 6 past
        // 'A' and gives Key_G. Both lists follow AllMarkerClasses, so the digits and letters in
        // the entry below match by position.
        numbers << keyText(QKeySequence(Qt::Key_1 + classIndex(c)));
        letters << keyText(QKeySequence(Qt::Key_A + (classLetter(c) - 'A')));
    }
    const QString classes = letters.join(QStringLiteral(", "));
    // These entries are written by hand and not read from any action, so a change to how the
    // widgets handle these keys must be repeated here.
    entries.append({numbers.join(QStringLiteral(", ")),
                    tr("Choose class %1 for new markers, in this order (with the picture focused)").arg(classes)});
    entries.append({classes, tr("Give the marker under the pointer that class (with the picture focused)")});
    entries.append({keysText({QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Left),
                              QKeySequence(Qt::Key_Right)}),
                    tr("Scroll the picture (with the picture focused)")});
    entries.append({keysText({QKeySequence(Qt::Key_PageUp), QKeySequence(Qt::Key_PageDown)}),
                    tr("Scroll the picture by a page while no study is open")});
    entries.append({keysText({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Tab)}),
                    tr("End the typing in a number box of the tool strip and give the picture the keyboard")});
    entries.append({keyText(QKeySequence(Qt::Key_Return)), tr("Open the picture of the chosen row of the study's table")});
    return entries;
}

void KeyboardShortcutsDialog::showEvent(QShowEvent *event)
{
    // Filled before the base class handles the event, so that shortcuts changed since the last
    // showing are up to date.
    refresh();
    QDialog::showEvent(event);
}

void KeyboardShortcutsDialog::refresh()
{
    const QList<Entry> entries = entriesOf(m_window);
    // Setting the row count drops surplus rows from an earlier, longer list. setItem() hands each
    // new item to the table, which deletes the one it replaces.
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(entries[row].keys));
        m_table->setItem(row, 1, new QTableWidgetItem(entries[row].meaning));
    }
    m_table->resizeColumnToContents(0);
}

} // namespace spotra
