#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace spotra {

// What is done with a symbolic link at a file's name: it is followed to the file it names (the
// user chose the name), or refused (the program chose the name, and another may have put a link
// there to a file of theirs).
enum class LinkAtName { Followed, Refused };

// A file opened for reading with plain system calls, so that every failure carries the real
// error number. Failures are thrown as the mapped AppError. The file is closed when the reader
// goes away, on every path.
class TextFileReader {
public:
    // A link refused fails as "File access denied: Is a symbolic link".
    explicit TextFileReader(const QString &path, LinkAtName link = LinkAtName::Followed);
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
// With the link refused, only a plain file is replaced (ReplacementRules::plainFileOnly): a link,
// a folder, a device, a pipe or an executable file at the name fails as "File access denied" with
// the reason.
void replaceTextFile(const QString &path, const QByteArray &data, LinkAtName link = LinkAtName::Followed);

// Why the name holds nothing that a file the program names by itself (LinkAtName::Refused) may be
// read from or replaced as, in the user's words ("Is a symbolic link", "Is a directory", "Not a
// regular file", "Is an executable file"); empty when it holds a plain file or nothing.
QString plainFileRefusal(const QString &path);

} // namespace spotra
