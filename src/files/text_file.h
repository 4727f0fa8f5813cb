#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// A file opened for reading with plain system calls, so that every failure carries the real
// error number. Failures are thrown as the mapped AppError. The file is closed when the reader
// goes away, on every path.
class TextFileReader {
public:
    explicit TextFileReader(const QString &path);
    ~TextFileReader();
    TextFileReader(const TextFileReader &) = delete;
    TextFileReader &operator=(const TextFileReader &) = delete;

    // Reads up to cap bytes into buf; 0 at the end of the file.
    std::size_t read(char *buf, std::size_t cap);
    // Closes the file now, reporting a failure of the close.
    void close();

private:
    QString m_path;
    int m_fd = -1;
};

// Puts data into the file at path. A regular file is replaced as one step: the data go to a
// temporary file in the same folder, which is renamed over the target only when complete, so a
// failure leaves any old file as it was. The replacement keeps the old file's permissions, and
// a symbolic link is followed to the file it names. Where no temporary file may be created but
// the existing file may be written, and for devices and pipes, the data are written straight
// into the file. Failures are thrown as the mapped AppError; no temporary file is left behind.
void replaceTextFile(const QString &path, const QByteArray &data);
