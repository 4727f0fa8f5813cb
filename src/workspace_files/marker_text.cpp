#include "workspace_files/marker_text.h"

#include "codecs/marker_text_reader.h"
#include "core/app_error.h"
#include "files/text_file.h"
#include "model/workspace.h"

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
// turn the rest of the path into lines of its own, or end the import there.
QByteArray commentText(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    for (char &c : bytes) {
        if (c == '\r' || c == '\n' || c == 0x1A)
            c = '?';
    }
    return bytes;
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

void exportMarkerText(const Workspace &ws, const QString &path)
{
    replaceTextFile(path, markerFileText(ws.pictureFileName, ws.store.markers(), ws.store.markerSize()));
}

void importMarkerText(Workspace &ws, const QString &path)
{
    TextFileReader file(path);
    MarkerTextReader reader([&file](char *buf, std::size_t cap) { return file.read(buf, cap); });
    for (;;) {
        const MarkerLine line = reader.next();
        switch (line.kind) {
        case MarkerLine::End:
            file.close();
            return;
        case MarkerLine::Malformed:
            throw AppError::invalidNumericInput();
        case MarkerLine::Marker:
            ws.addMarker(*classFromLetter(line.letter), line.x, line.y);
            break;
        }
    }
}

} // namespace spotra
