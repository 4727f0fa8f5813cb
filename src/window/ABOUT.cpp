/*
 * Builds a fixed-size dialog with a read-only help text and an OK button that accepts it. The
 * constructor places the widgets once; each showing centres the dialog and returns the focus to
 * the button.
 */
#include "window/ABOUT.h"

#include "window/fonts.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

const QStringList &TAboutBox::memoLines()
{
    // Built on the first call and kept, so the returned reference stays valid.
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

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(298, 258);
    setFont(uiFont(11));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 281, 201);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setPlainText(memoLines().join(QLatin1Char('\n')));
    // The Tab key passes over the text; a click still allows selecting and copying.
    Memo1->setFocusPolicy(Qt::ClickFocus);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(120, 218, 65, 33);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Repeated at each showing, as the text may have held the focus when the dialog was last
    // closed.
    OKButton->setFocus();
}
