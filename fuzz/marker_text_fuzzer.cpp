// The marker text reader on any bytes. The same bytes must give the same lines whether they are
// all in memory or come in small chunks (as from a file), and the markers are then added to a
// small workspace the way the import command adds them.
#include "model/workspace.h"
#include "workspace_files/marker_text_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace spotra;

namespace {

bool sameLine(const MarkerLine &a, const MarkerLine &b)
{
    return a.kind == b.kind && a.letter == b.letter && a.x == b.x && a.y == b.y;
}

std::vector<MarkerLine> readAll(MarkerTextReader &reader)
{
    std::vector<MarkerLine> lines;
    for (MarkerLine line = reader.next(); line.kind != MarkerLine::End; line = reader.next())
        lines.push_back(line);
    return lines;
}

std::vector<MarkerLine> readInChunks(const std::uint8_t *data, std::size_t size, std::size_t chunk)
{
    std::size_t at = 0;
    MarkerTextReader reader([&](char *buf, std::size_t cap) {
        const std::size_t n = std::min({chunk, cap, size - at});
        std::memcpy(buf, data + at, n);
        at += n;
        return n;
    });
    return readAll(reader);
}

// The import command's way: the markers up to a malformed line are added, as one step.
void importLines(Workspace &ws, const std::vector<MarkerLine> &lines)
{
    std::vector<MarkerCentre> read;
    for (const MarkerLine &line : lines) {
        if (line.kind == MarkerLine::Malformed)
            break;
        read.push_back({*classFromLetter(line.letter), line.x, line.y});
    }
    ws.addMarkers(read, Workspace::AddedMarkers::Imported);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MarkerTextReader whole(QByteArrayView(data, qsizetype(size)));
    const std::vector<MarkerLine> lines = readAll(whole);
    for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(5)}) {
        const std::vector<MarkerLine> chunked = readInChunks(data, size, chunk);
        if (!std::equal(lines.begin(), lines.end(), chunked.begin(), chunked.end(), sameLine))
            std::abort();
    }

    Workspace ws;
    ws.openPicture(QImage(64, 48, QImage::Format_RGB888), QString());
    importLines(ws, lines);
    for (const Marker &m : ws.store().markers()) {
        const std::int32_t half = ws.store().markerSize() / 2;
        if (m.left + half < 0 || m.left + half > 64 || m.top + half < 0 || m.top + half > 48)
            std::abort();
    }
    return 0;
}
