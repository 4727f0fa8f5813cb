#pragma once

#include "model/workspace.h"
#include "support/test_prompts.h"
#include "window/Unit1.h"

#include <QTest>
#include <memory>

// A shown main window over a workspace of its own, answering dialogs through TestPrompts.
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
};
