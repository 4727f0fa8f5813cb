#include "workspace_files/marker_text.h"

#include "codecs/codec_messages.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "files/text_file.h"
#include "model/workspace.h"
#include "workspace_files/marker_text_reader.h"

#include <algorithm>
#include <limits>

namespace spotra {

namespace {

// The file's letters are the classes' letters, in counter order.
constexpr bool lettersMatchClasses()
{
    for (MarkerClass c : AllMarkerClasses)
        if (MarkerLetters[classIndex(c)] != classLetter(c))
            return false;
    return MarkerLetters[MarkerClassCount] == 0;
}
static_assert(lettersMatchClasses());

// Line 1 is for people, but a line break or a Ctrl-Z inside it (legal in a Linux path) would
// turn the rest of the path into lines of its own, or end the import there. A name's bytes that
// are not UTF-8 are written as they are, so that the line names the file.
QByteArray commentText(const QString &text)
{
    QByteArray bytes = nativeName(text);
    for (char &c : bytes) {
        if (c == '\r' || c == '\n' || c == 0x1A)
            c = '?';
    }
    return bytes;
}

// The marker lines of the file at path, handed to marker one by one; gives line 1.
QByteArray readMarkerLines(const QString &path, const std::function<void(const MarkerCentre &)> &marker,
                           const MarkerFileReading &reading)
{
    TextFileReader file(path, reading.link);
    // Line 1 is kept as the bytes go by, as far as a sensible line goes.
    constexpr qsizetype MaxFirstLine = 1 << 16;
    QByteArray firstLine;
    bool firstLineEnded = false;
    MarkerTextReader reader([&](char *buf, std::size_t cap) {
        const std::size_t n = file.read(buf, cap);
        if (reading.bytesRead && n > 0)
            reading.bytesRead(buf, n);
        if (!firstLineEnded) {
            const QByteArrayView got(buf, qsizetype(n));
            const qsizetype end = got.indexOf('\n');
            firstLineEnded = end >= 0 || n == 0;
            const qsizetype take = std::min(end >= 0 ? end : got.size(), MaxFirstLine - firstLine.size());
            firstLine += got.first(std::max<qsizetype>(take, 0));
        }
        return n;
    });
    for (;;) {
        const MarkerLine line = reader.next();
        switch (line.kind) {
        case MarkerLine::End:
            // The bytes after a Ctrl-Z that ended the markers are the file's too.
            if (reading.bytesRead) {
                char rest[1 << 14];
                while (const std::size_t n = file.read(rest, sizeof rest))
                    reading.bytesRead(rest, n);
            }
            file.close();
            if (firstLine.endsWith('\r'))
                firstLine.chop(1);
            return firstLine;
        case MarkerLine::Malformed:
            throw CodecMessages::invalidNumericInput(line.line);
        case MarkerLine::Marker:
            marker({*classFromLetter(line.letter), line.x, line.y});
            break;
        }
    }
}

} // namespace

QByteArray markerFileText(const QString &pictureFileName, const std::vector<Marker> &markers, std::int32_t size)
{
    QByteArray text;
    text.reserve(qsizetype(64 + pictureFileName.size() * 3 + markers.size() * 16));
    text += "; " + commentText(pictureFileName) + "\r\n";
    text += "; Color   X   Y\r\n";
    const std::int64_t half = size / 2;
    auto centre = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
    };
    for (const Marker &m : markers) {
        text += classLetter(m.cls);
        text += ' ' + QByteArray::number(centre(m.left + half)) + ' ' + QByteArray::number(centre(m.top + half)) + "\r\n";
    }
    return text;
}

QByteArray readMarkerTextFile(const QString &path, const std::function<void(const MarkerCentre &)> &marker)
{
    return readMarkerTextFile(path, marker, {});
}

QByteArray readMarkerTextFile(const QString &path, const std::function<void(const MarkerCentre &)> &marker,
                              const MarkerFileReading &reading)
{
    return namingFailuresAfter(path, [&] { return readMarkerLines(path, marker, reading); });
}

void exportMarkerText(const Workspace &ws, const QString &path)
{
    namingFailuresAfter(path, [&] {
        replaceTextFile(path, markerFileText(ws.pictureFileName(), ws.store().markers(), ws.store().markerSize()));
    });
}

std::size_t importMarkerText(Workspace &ws, const QString &path)
{
    // Lines past the store's room add nothing, but the file is still read to its end, so that a
    // malformed line there is reported.
    const size_t room = size_t(MarkerStore::MaxMarkers) - ws.store().markerCount();
    std::vector<MarkerCentre> read;
    std::size_t leftOut = 0;
    try {
        readMarkerTextFile(path, [&](const MarkerCentre &m) {
            if (read.size() < room)
                read.push_back(m);
            else
                ++leftOut;
        });
    } catch (...) {
        ws.addMarkers(read, Workspace::AddedMarkers::Imported);
        throw;
    }
    ws.addMarkers(read, Workspace::AddedMarkers::Imported);
    return leftOut;
}

} // namespace spotra
