#include "window/about_dialog.h"

#include "fonts.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace spotra {

const QStringList &AboutDialog::textLines()
{
    static const QStringList lines = {
        QStringLiteral("Spotra 1.2b, версия от 26.03.2011"),
        QString(),
        QStringLiteral("Левая кнопка мыши на картинке - установка новой "),
        QStringLiteral("метки"),
        QString(),
        QStringLiteral("Правая кнопка мыши на свободном месте - стирание "),
        QStringLiteral("последней метки"),
        QString(),
        QStringLiteral("Правая кнопка мыши на точке - стирание данной "),
        QStringLiteral("метки"),
        QString(),
        QStringLiteral("Кроме того, метки можно «таскать» по картинке с "),
        QStringLiteral("помощью мыши"),
    };
    return lines;
}

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(298, 258);
    setFont(uiFont(11));

    auto *text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setGeometry(8, 8, 281, 201);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setPlainText(textLines().join(QLatin1Char('\n')));
    text->setFocusPolicy(Qt::ClickFocus);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(120, 218, 65, 33);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_okButton->setFocus();
}

} // namespace spotra
