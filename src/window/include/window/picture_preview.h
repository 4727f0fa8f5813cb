#pragma once

#include <QLabel>

namespace spotra {

// The preview pane of the picture dialogs: a scaled-down view of the selected file.
class PicturePreview : public QLabel {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget *parent = nullptr);
public slots:
    void showFile(const QString &path);
};

} // namespace spotra
