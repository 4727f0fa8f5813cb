#include "window/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace spotra {

namespace {

// Loads the translation named prefix for the locale's languages from folder and installs it.
std::unique_ptr<QTranslator> installed(const QLocale &locale, const QString &prefix, const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, prefix, QStringLiteral("_"), folder)
        || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace

ProgramTranslation::ProgramTranslation(const QLocale &locale)
    // The build embeds the program's translations under :/i18n (see src/window/CMakeLists.txt).
    : m_program(installed(locale, QStringLiteral("spotra"), QStringLiteral(":/i18n")))
{
    // Qt's own texts (the buttons of the file dialogs and message boxes) only along with ours, so
    // that a window is never half in one language and half in another.
    if (m_program)
        m_qt = installed(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// A translator takes itself out of the application as it goes.
ProgramTranslation::~ProgramTranslation() = default;

} // namespace spotra
