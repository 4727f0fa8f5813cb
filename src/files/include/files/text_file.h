#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace spotra {

// Whether a symbolic link at a name is followed to its file, or the name refused.
enum class LinkRule { Follow, Refuse };

// A file opened for reading with plain system calls, so that every failure carries the real
// error number. Failures are thrown as the mapped AppError. The file is closed when the reader
// goes away, on every path.
class TextFileReader {
public:
    // With LinkRule::Refuse, a link at path fails as the system fails it (ELOOP).
    explicit TextFileReader(const QString &path, LinkRule links = LinkRule::Follow);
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

// Puts data into the file at path through replaceFile(). The marker text is written as a plain
// stream of text: a device or a named pipe at the name is written into as it is (a count sent to
// a terminal or another program), and every failure carries the message of its error number.
void replaceTextFile(const QString &path, const QByteArray &data);

} // namespace spotra
