#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace spotra {

// What a drag brings: one local picture file (the names the Open image dialog lists as
// supported, or a file with a format's signature), one local marker text file (.txt), one local
// folder (opened as a study), or anything else, which is refused. A file whose first bytes cannot
// be read is a picture unless its name says marker text, so that opening it says why.
struct DroppedFile {
    enum class Kind { None, Picture, MarkerText, Folder };
    Kind kind = Kind::None;
    QString path;
};
DroppedFile droppedFile(const QMimeData *data);

// Lets a window take the files of droppedFile() when they are dropped anywhere on it, also on a
// child that would take a drag as text (a line edit). Other drags go on as before: refused by the
// window, left to such a child. A file is only ever copied from the drag's source, never moved,
// so a file manager never deletes what was dropped. The handler runs after the drop has ended,
// so that the source is not kept waiting by a message box.
class FileDropTarget : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const DroppedFile &)>;
    FileDropTarget(QWidget *window, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Handler m_handler;
};

} // namespace spotra
