#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace spotra {

// Starts this test program again as a child whose environment is the test's own plus variable
// set to value (the child's main() sees it and plays its part) and the extras given; the caller
// waits for it.
inline void startTestAsChild(QProcess &child, const QString &variable, const QString &value,
                             const QProcessEnvironment &extras = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    env.insert(extras);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
}

} // namespace spotra
