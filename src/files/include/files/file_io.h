#pragma once

#include "codecs/byte_sink.h"
#include "codecs/byte_source.h"
#include "files/text_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace spotra {

// Opens the regular file at path for reading, or fails with "Cannot open file <path>".
void openRegularFile(QFile &file, const QString &path);

// The regular file at path, opened for reading as the decoders take their bytes ("Cannot open
// file <path>" when it cannot be opened).
class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(const QString &path);
    qint64 read(char *buffer, qint64 capacity) override;
    qint64 bytesLeft() const override;

private:
    QFile m_file;
};

// Reads a whole file. Fails with "Cannot open file <path>" when it cannot be opened and
// "Stream read error" when reading fails.
QByteArray readWholeFile(const QString &path);

// Up to the first n bytes of a file (fewer when it is shorter), to tell its format by. Fails as
// readWholeFile does.
QByteArray readFileHead(const QString &path, qsizetype n);

// Replaces the file at path with data through replaceFile(), as a picture save does: a device or
// pipe at the name is refused. Fails with "Cannot create file <path>" when the target cannot be
// created or opened and "Stream write error" when writing it fails. For a name the program chose
// by itself, link is LinkAtName::Refused: only a plain file there is replaced (see
// ReplacementRules::plainFileOnly), and anything else fails as "Cannot create file <path>: Is a
// symbolic link" (or "Is a directory", "Not a regular file", "Is an executable file").
void writeFileAtomically(const QString &path, const QByteArray &data, LinkAtName link = LinkAtName::Followed);

// The same for data made piece by piece: write hands them to the sink in order, and nothing of
// them need be in memory at once. Once write has thrown, or a piece could not be written, the
// old file stays as it was; a failed piece gives "Stream write error" whatever write throws.
void writeFileAtomically(const QString &path, const std::function<void(ByteSink &)> &write,
                         LinkAtName link = LinkAtName::Followed);

} // namespace spotra
