#pragma once

#include <QDialog>

class QPushButton;

namespace spotra {

// The About box: program name, the build's version and how to use the mouse, in a read-only text
// box, in the language of the program's translation.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // The lines of the text box, in order, as the translation in use gives them.
    static QStringList textLines();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_okButton;
};

} // namespace spotra
