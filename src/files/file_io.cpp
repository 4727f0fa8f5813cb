#include "files/file_io.h"

#include "workspace/app_error.h"

#include <QFile>
#include <QSaveFile>

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::cannotOpenFile(path);
    const qint64 size = file.size();
    QByteArray data;
    try {
        data.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(data.data() + done, size - done);
        if (n < 0)
            throw AppError::streamRead();
        if (n == 0)
            break; // the file shrank while we read it
        done += n;
    }
    data.truncate(qsizetype(done));
    return data;
}

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError::cannotCreateFile(path);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        throw AppError::streamWrite();
    }
    if (!file.commit())
        throw AppError::streamWrite();
}
