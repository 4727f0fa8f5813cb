#include "window/file_drop.h"

#include "core/app_error.h"
#include "core/native_name.h"
#include "workspace_files/file_name.h"
#include "workspace_files/picture_file.h"
#include "workspace_files/picture_formats.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <sys/stat.h>

namespace spotra {

DroppedFile droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    // The name's own bytes: a file name need not be UTF-8.
    const QString path = nameFromFileUrl(urls.first());
    struct stat st;
    if (::stat(nativeName(path).constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return {DroppedFile::Kind::Folder, path};
    if (!S_ISREG(st.st_mode))
        return {};
    const bool markerText = upperExtension(path) == QLatin1String(".TXT");
    if (isSupportedPictureName(path))
        return {DroppedFile::Kind::Picture, path};
    try {
        if (hasPictureSignature(path))
            return {DroppedFile::Kind::Picture, path};
    } catch (const AppError &) {
        // A file whose first bytes cannot be read is taken for what its name says, a picture
        // where it says nothing, so that opening it tells the user why it cannot be read.
        return {markerText ? DroppedFile::Kind::MarkerText : DroppedFile::Kind::Picture, path};
    }
    if (markerText)
        return {DroppedFile::Kind::MarkerText, path};
    return {};
}

FileDropTarget::FileDropTarget(QWidget *window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // Children that take drops themselves would take a file's name as text. Those of the window's
    // own dialogs are left alone: a file dropped on the About box must not open behind it.
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->acceptDrops() && child->window() == window)
            child->installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event); // QDragEnterEvent and QDragMoveEvent are QDropEvents
    const DroppedFile file = droppedFile(drop->mimeData());
    if (file.kind == DroppedFile::Kind::None || !(drop->possibleActions() & Qt::CopyAction)) {
        if (watched != m_window)
            return false; // a child's own drag and drop, such as text into a line edit
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(this, [this, file] { m_handler(file); }, Qt::QueuedConnection);
    return true;
}

} // namespace spotra
