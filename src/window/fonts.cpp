/*
 * Copies the application's font and changes only its size and weight.
 */
#include "fonts.h"

#include <QGuiApplication>

namespace spotra {

QFont uiFont(int pixelSize, bool bold)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

} // namespace spotra
