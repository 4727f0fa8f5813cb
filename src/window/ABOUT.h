#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The About box: program name, version and how to use the mouse.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    static const QStringList &memoLines();

    QPlainTextEdit *Memo1;
    QPushButton *OKButton;

protected:
    void showEvent(QShowEvent *event) override;
};
