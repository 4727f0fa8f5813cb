/*
 * Runs a command and turns what it throws into text for an error box. No value means there is
 * nothing to report: the command succeeded or the user cancelled it.
 */
#include "window/error_box.h"

#include "core/native_name.h"
#include "codecs/reading_control.h"
#include "core/app_error.h"

#include <QCoreApplication>

#include <new>

namespace spotra {

std::optional<QString> failureOf(const std::function<void()> &command)
{
    try {
        command();
        return std::nullopt;
    } catch (const AppError &e) {
        if (e.fileName().isEmpty())
            return errorBoxText(e.message());
        // The file line is added after errorBoxText, so the full stop closes the message and not
        // the file name.
        return errorBoxText(e.message()) + QLatin1Char('\n')
            + QCoreApplication::translate("spotra::ErrorBox", "File: %1").arg(e.fileName());
    } catch (const ReadingCancelled &) {
        return std::nullopt; // the user stopped it: no failure
    } catch (const std::bad_alloc &) {
        return errorBoxText(AppError::outOfMemory().message());
    } catch (const std::exception &e) {
        // Comes last, since std::bad_alloc is a std::exception too and would lose its own message
        // here.
        return errorBoxText(QString::fromLocal8Bit(e.what()));
    }
}

QString errorBoxText(const QString &message)
{
    // A file name's bytes that are not UTF-8 show as U+FFFD.
    const QString shown = shownName(message);
    // The empty test has to come first: back() needs at least one character.
    if (shown.isEmpty() || shown.back().unicode() <= u'.')
        return shown;
    return shown + QLatin1Char('.');
}

} // namespace spotra
