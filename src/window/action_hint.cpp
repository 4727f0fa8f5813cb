/*
 * Splits a hint at its first bar, so "Open|Open a picture" yields a short tool tip and a longer
 * status tip; without a bar both get the whole hint.
 */
#include "window/action_hint.h"

#include <QAction>

namespace spotra {

void setHint(QAction *action, const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

} // namespace spotra
