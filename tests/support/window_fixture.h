#pragma once

#include "controllers/settings_file.h"
#include "model/workspace.h"
#include "support/test_prompts.h"
#include "window/main_window.h"

#include <QApplication>
#include <QFont>
#include <QTest>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace spotra {

class AboutDialog;
class PictureScrollArea;
class PictureView;
class SpinEdit;
class StatusBar;
class ToolStrip;

// A shown main window over a workspace of its own, answering dialogs through TestPrompts. Tests
// reach its widgets, actions and menus by their object names, through the helpers below. The
// window keeps its count in recoveryPath, or in the user's data folder (set for tests by CTest).
struct WindowFixture {
    static inline const QString Title = QStringLiteral("Spotratest");

    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    TestPrompts prompts;
    std::unique_ptr<MainWindow> window;

    // The face the window was drawn for: 11-pixel captions just fit their drawn places in it.
    static QFont narrowFont();

    // The window is made with font as the application's font (the desktop's face).
    // The application is named as main() names it, so the window's settings are the program's.
    explicit WindowFixture(const QString &recoveryPath = QString(), const QFont &font = narrowFont())
        : window((QApplication::setFont(font), QCoreApplication::setApplicationName(QLatin1String(ApplicationName)),
                  std::make_unique<MainWindow>(*ws, Title, prompts, nullptr, recoveryPath)))
    {
        window->show();
        window->activateWindow();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window.get());
    }
    ~WindowFixture() { window.reset(); }

    // The window's child of type T with this object name; the test fails when there is none.
    template <typename T>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }

    PictureView *view() const;
    PictureScrollArea *scrollArea() const;
    StatusBar *statusBar() const;
    ToolStrip *toolStrip() const;
    AboutDialog *aboutDialog() const;
    QLineEdit *counterField(MarkerClass c) const;
    QLineEdit *counterField(int index) const { return counterField(AllMarkerClasses[size_t(index)]); }
    QLabel *counterCaption(MarkerClass c) const;
    QLabel *counterCaption(int index) const { return counterCaption(AllMarkerClasses[size_t(index)]); }
    QCheckBox *gridCheckBox() const;
    QLabel *gridSpacingLabel() const;
    SpinEdit *gridSpacingBox() const;
    SpinEdit *markerSizeBox() const;
    QPushButton *invertButton() const;
    QAction *action(const char *name) const { return child<QAction>(name); }
    QMenu *menu(const char *name) const;
    FileDialogState &dialog(MainWindow::FileDialog which) const { return window->fileDialog(which); }

    // What the counter of class c shows.
    QString counter(MarkerClass c) const;
    // Whether a press on the picture waits for its release.
    bool picturePressed() const;
};

// Makes the offscreen platform's screen as large as a desktop's (1600 x 1000) instead of its
// 800 x 800, for test programs whose windows grow to open docks beside the picture. Call before
// the application object is made.
void useDesktopSizedScreen();

} // namespace spotra
