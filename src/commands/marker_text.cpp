#include "commands/marker_text.h"

#include "codecs/marker_text_reader.h"
#include "core/app_error.h"
#include "files/text_file.h"
#include "model/workspace.h"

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

void exportMarkers(const Workspace &ws, const QString &path)
{
    const MarkerStore &store = ws.store;
    QByteArray text;
    text.reserve(64 + ws.pictureFileName.size() * 3 + store.markerCount() * 16);
    text += "; " + commentText(ws.pictureFileName) + "\r\n";
    text += "; Color   X   Y\r\n";
    for (int k = 1; k <= store.markerCount(); ++k) {
        const QPoint c = store.centre(k);
        text += classLetter(store.marker(k).cls);
        text += ' ' + QByteArray::number(c.x()) + ' ' + QByteArray::number(c.y()) + "\r\n";
    }
    replaceTextFile(path, text);
}

void importMarkers(Workspace &ws, const QString &path)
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
