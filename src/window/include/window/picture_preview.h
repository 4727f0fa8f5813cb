#pragma once

#include <QLabel>

// The preview pane of the picture dialogs: a scaled-down view of the selected file.
class PicturePreview : public QLabel {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget *parent = nullptr);
public slots:
    void showFile(const QString &path);
};
