#pragma once

#include "model/workspace.h"
#include "support/test_prompts.h"
#include "window/Unit1.h"

#include <QTest>
#include <memory>

class QAbstractButton;
class QAction;
class SpinEdit;

// The window's commands, as its menus offer them.
enum class WindowCommand { OpenImage, OpenMask, ImportMarkers, SaveImage, SaveMask, ExportMarkers, ClearStaticMarkers, ClearMarkers };

// A shown main window over a workspace of its own, answering dialogs through TestPrompts.
// Tests reach the window's parts through the helpers here.
struct WindowFixture {
    static inline const QString Title = QStringLiteral("Spotratest");

    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    TestPrompts prompts;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(*ws, Title, prompts);

    WindowFixture()
    {
        form->show();
        form->activateWindow();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(form.get());
    }
    ~WindowFixture() { form.reset(); }

    QWidget *view() const { return form->Image3; }
    QString counter(MarkerClass c) const;
    // The counter field and its caption; a click on either chooses the class.
    QWidget *counterField(MarkerClass c) const;
    QWidget *counterCaption(MarkerClass c) const;
    SpinEdit *markerSizeBox() const;
    SpinEdit *gridSpacingBox() const;
    QAbstractButton *gridCheckBox() const;
    QAbstractButton *invertButton() const;
    // The scroll area holding the view; it takes the wheel while it has the keyboard focus.
    QWidget *scrollArea() const;
    // The menu item that runs the command.
    QAction *action(WindowCommand c) const;
};
