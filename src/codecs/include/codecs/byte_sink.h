#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <new>

namespace spotra {

// Where an encoder's bytes go, piece by piece, so that a large file never lies in memory whole.
// write() is called from inside the codec libraries and must not throw: it returns false when
// the bytes could not be taken, and the encoder stops.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const char *data, qsizetype size) = 0;

    // Runs of bytes that go one after the other, from wherever they lie; a file takes them with
    // one system call rather than having them copied together first.
    struct Piece {
        const char *data;
        qsizetype size;
    };
    virtual bool writePieces(const Piece *pieces, qsizetype count)
    {
        for (qsizetype i = 0; i < count; ++i)
            if (!write(pieces[i].data, pieces[i].size))
                return false;
        return true;
    }

    // Writes over bytes already written, from offset (counted from the first byte written) on: a
    // format whose header points at what comes last (TIFF) fills that in at the end. false when
    // the sink cannot go back.
    virtual bool writeAt(qint64 offset, const char *data, qsizetype size)
    {
        Q_UNUSED(offset);
        Q_UNUSED(data);
        Q_UNUSED(size);
        return false;
    }
};

// Collects the bytes in memory.
class ByteArraySink : public ByteSink {
public:
    QByteArray bytes;
    bool ranOutOfMemory = false;
    bool write(const char *data, qsizetype size) override
    {
        try {
            bytes.append(data, size);
            return true;
        } catch (const std::bad_alloc &) {
            ranOutOfMemory = true;
            return false;
        }
    }
    bool writeAt(qint64 offset, const char *data, qsizetype size) override
    {
        if (offset < 0 || offset + size > bytes.size())
            return false;
        std::memcpy(bytes.data() + offset, data, size_t(size));
        return true;
    }
};

} // namespace spotra
