#pragma once

#include <QtGlobal>

namespace spotra {

// Where a decoder takes a file's bytes from, in order, a buffer at a time, so that the file is
// never in memory whole. read() is called from inside the codec libraries and must not throw.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills buffer with up to capacity next bytes; returns how many (0 at the end), or -1 when
    // the bytes cannot be read.
    virtual qint64 read(char *buffer, qint64 capacity) = 0;
    // How many bytes are still to come, where the source knows it (a file does); -1 where not.
    // A decoder uses it to refuse a picture that data this short cannot fill before it reserves
    // the memory for it.
    virtual qint64 bytesLeft() const { return -1; }
};

} // namespace spotra
