#pragma once

#include <QLocale>
#include <memory>

class QTranslator;

namespace spotra {

// The program's texts in the user's language, while an object of this class lives: the
// program's own translation (built into the program) and Qt's for its dialogs, where the system
// has it. In a language the program has no translation for, its texts stay English.
class ProgramTranslation {
public:
    explicit ProgramTranslation(const QLocale &locale = QLocale());
    ~ProgramTranslation();
    ProgramTranslation(const ProgramTranslation &) = delete;
    ProgramTranslation &operator=(const ProgramTranslation &) = delete;

    // Whether the program's own texts are translated.
    bool translated() const { return m_program != nullptr; }

private:
    std::unique_ptr<QTranslator> m_program;
    std::unique_ptr<QTranslator> m_qt;
};

} // namespace spotra
