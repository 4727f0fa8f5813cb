/*
 * Turns a thrown AppError into its text and builds expected JPEG messages, so checks can compare
 * plain strings.
 */
#include "support/checks.h"

#include "core/app_error.h"

namespace spotra {

QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}

QString jpegErrorText(int code, const char *reason)
{
    return QStringLiteral("JPEG error #%1: %2").arg(code).arg(QString::fromUtf8(reason));
}

} // namespace spotra
