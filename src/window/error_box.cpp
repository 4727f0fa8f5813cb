#include "window/error_box.h"

#include "core/app_error.h"

#include <new>

namespace spotra {

std::optional<QString> failureOf(const std::function<void()> &command)
{
    try {
        command();
        return std::nullopt;
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return AppError::outOfMemory().message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

QString errorBoxText(const QString &message)
{
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + QLatin1Char('.');
}

} // namespace spotra
