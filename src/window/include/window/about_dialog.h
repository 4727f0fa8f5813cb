#pragma once

#include <QDialog>

class QPushButton;

namespace spotra {

// The About box: program name, version and how to use the mouse, in a read-only text box.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // The lines of the text box, in order.
    static const QStringList &textLines();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_okButton;
};

} // namespace spotra
