/*
 * Builds a small fixed-size box with a read-only help text above an OK button, laid out by hand in
 * pixels. The constructor makes the controls once and joins the lines from textLines() into one
 * text. Each show then centres the box again and hands the focus to OK, which closes it through
 * accept().
 */
#include "window/about_dialog.h"

#include "fonts.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace spotra {

QStringList AboutDialog::textLines()
{
    // Four lines end with a space: the text box wraps them at its own edge.
    return {
        tr("Spotra %1").arg(QStringLiteral(SPOTRA_VERSION)),
        QString(),
        tr("Left mouse button on the picture - placing a new "),
        tr("marker"),
        QString(),
        tr("Right mouse button on a free place - erasing the "),
        tr("last marker"),
        QString(),
        tr("Right mouse button on a marker - erasing this "),
        tr("marker", "the marker under the pointer"),
        QString(),
        tr("Besides, markers can be dragged about the picture "),
        tr("with the mouse"),
    };
}

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(298, 258);
    setFont(uiFont(11));

    auto *text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setGeometry(8, 8, 281, 201);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setPlainText(textLines().join(QLatin1Char('\n')));
    // With click focus the Tab key passes the text by, yet a click still lets the reader select
    // and copy.
    text->setFocusPolicy(Qt::ClickFocus);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(120, 218, 65, 33);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::showEvent(QShowEvent *event)
{
    // rect().center() is the middle of the 298 by 258 box, (148, 128); taking it from the screen's
    // middle gives the corner to move to. Without a primary screen the position is left alone.
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_okButton->setFocus();
}

} // namespace spotra
