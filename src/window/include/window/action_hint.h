#pragma once

#include <QString>

class QAction;

namespace spotra {

// A hint is "short|long": the short half is the action's tool tip, the long half its status tip,
// which the hint panel shows. A hint without "|" is both.
void setHint(QAction *action, const QString &hint);

} // namespace spotra
