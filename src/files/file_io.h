#pragma once

#include "files/byte_sink.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QSaveFile;

// Opens the regular file at path for reading, or fails with "Cannot open file <path>".
void openRegularFile(QFile &file, const QString &path);

// Reads a whole file. Fails with "Cannot open file <path>" when it cannot be opened and
// "Stream read error" when reading fails.
QByteArray readWholeFile(const QString &path);

// Replaces the file at path with data as one step: the data go to a temporary file in the same
// folder, which is renamed over the target only when complete, so a failure leaves any old file
// as it was. An existing file in a folder where no temporary file may be made is written in
// place. Fails with "Cannot create file <path>" or "Stream write error".
void writeFileAtomically(const QString &path, const QByteArray &data);

// The same, written piece by piece: the file is opened (or refused) on construction, write()
// takes the bytes in order, commit() puts the complete file in place. Destroyed without a
// commit, it leaves any old file as it was (but for the in-place case, which has no old file to
// keep once it has begun). A failed write() makes commit() fail with "Stream write error".
class FileReplacement : public ByteSink {
public:
    explicit FileReplacement(const QString &path);
    ~FileReplacement() override;
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    bool write(const char *data, qsizetype size) override;
    void commit();

private:
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QFile> m_inPlace; // when no temporary file may be made beside the target
    bool m_failed = false;
};
