#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <new>

// Where an encoder's bytes go, piece by piece, so that a large file never lies in memory whole.
// write() is called from inside the codec libraries and must not throw: it returns false when
// the bytes could not be taken, and the encoder stops.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const char *data, qsizetype size) = 0;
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
};
