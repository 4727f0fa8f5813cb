/*
 * Finds a picture's size and physical pixel size from its headers, without decoding the pixels.
 * readPictureFacts() picks a parser by the file's signature, or by its name if no signature
 * matches, and the parser reads small pieces at computed offsets. TIFF and PNG resolutions are
 * turned into a scale under rules that reject likely print densities, while bitmap and JPEG files
 * yield a size only. What can't be read is left unset, and pictureSizeOf() then falls back to
 * reading the whole picture.
 */
#include "workspace_files/picture_facts.h"

#include "files/file_io.h"
#include "workspace_files/picture_file.h"
#include "workspace_files/picture_formats.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>

namespace spotra {

namespace {

// Pixels per unit, both of them, to a pixel size in micrometres.
std::optional<PictureScale> micrometresPer(double xPerUnit, double yPerUnit, double micrometresPerUnit)
{
    // The division comes before the check on zero, which is harmless in floating point: it gives
    // an infinity, and the test below rejects it. Written as !(x > 0), that test refuses NaN as
    // well.
    const PictureScale scale{.pixelWidth = micrometresPerUnit / xPerUnit,
                             .pixelHeight = micrometresPerUnit / yPerUnit,
                             .unit = LengthUnit::Micrometre};
    if (!(xPerUnit > 0) || !(yPerUnit > 0) || !scale.isValid())
        return std::nullopt;
    return scale;
}

// The resolution tags in inches, taken only above 1000 pixels per inch (below that they are the
// print density many programs write).
std::optional<PictureScale> fromInches(double x, double y)
{
    if (!(x > 1000) || !(y > 1000))
        return std::nullopt;
    // An inch is 25400 micrometres, so 50800 pixels per inch make a pixel of 0.5 micrometres.
    return micrometresPer(x, y, 25400);
}

// Only the first Pixels element counts, as every path past the name test returns. Broken XML puts
// the reader at its end, which stops the loop and gives no scale.
std::optional<PictureScale> fromOmeXml(const QByteArray &description)
{
    QXmlStreamReader xml(description);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Pixels"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        bool xNumber = false, yNumber = false;
        const double x = a.value(QLatin1String("PhysicalSizeX")).toDouble(&xNumber);
        const double y = a.value(QLatin1String("PhysicalSizeY")).toDouble(&yNumber);
        // A missing attribute reads as an empty string, which is no number, so both sizes have to
        // be present.
        if (!xNumber || !yNumber)
            return std::nullopt;
        const auto unitOf = [&](QLatin1String name) {
            // A missing unit means micrometres, but a unit that is present and unknown voids the
            // scale instead of being taken for micrometres.
            return a.hasAttribute(name) ? lengthUnitFromName(a.value(name)) : std::optional(LengthUnit::Micrometre);
        };
        const std::optional<LengthUnit> xUnit = unitOf(QLatin1String("PhysicalSizeXUnit"));
        const std::optional<LengthUnit> yUnit = unitOf(QLatin1String("PhysicalSizeYUnit"));
        if (!xUnit || !yUnit)
            return std::nullopt;
        // Both sides in the width's unit.
        const double yInXUnit = y * std::pow(10.0, lengthUnitExponent(*yUnit) - lengthUnitExponent(*xUnit));
        const PictureScale scale{.pixelWidth = x, .pixelHeight = yInXUnit, .unit = *xUnit};
        return scale.isValid() ? std::optional(scale) : std::nullopt;
    }
    return std::nullopt;
}

// The resolution counts pixels per unit, so the pixel size is its reciprocal: 4 pixels per
// micrometre give 0.25. If several lines start with "unit=", the last one wins.
std::optional<PictureScale> fromImageJ(const TiffResolution &r)
{
    QString unit;
    for (const QByteArray &line : r.description.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("unit="))
            unit = QString::fromUtf8(trimmed.mid(5));
    }
    // ImageJ escapes the micro sign.
    unit.replace(QLatin1String("\\u00B5"), QStringLiteral("\u00B5"));
    if (unit == QLatin1String("inch") || unit == QLatin1String("inches"))
        return fromInches(r.xResolution, r.yResolution);
    const std::optional<LengthUnit> length = lengthUnitFromName(unit);
    if (!length || !(r.xResolution > 0) || !(r.yResolution > 0))
        return std::nullopt;
    const PictureScale scale{.pixelWidth = 1 / r.xResolution, .pixelHeight = 1 / r.yResolution, .unit = *length};
    return scale.isValid() ? std::optional(scale) : std::nullopt;
}

} // namespace

// The descriptions go first because they name their unit outright. One that gives no usable scale
// doesn't end the search: the plain resolution tags are tried next.
std::optional<PictureScale> scaleOfTiff(const TiffResolution &r)
{
    if (r.description.contains("<OME"))
        if (std::optional<PictureScale> scale = fromOmeXml(r.description))
            return scale;
    if (r.description.startsWith("ImageJ="))
        if (std::optional<PictureScale> scale = fromImageJ(r))
            return scale;
    switch (r.resolutionUnit) {
    case 3: {
        // A print density written in centimetres is no scale either.
        const double xPerInch = r.xResolution * 2.54, yPerInch = r.yResolution * 2.54;
        // 118.11 pixels per centimetre are 300 per inch and are refused. Both axes must lie in the
        // range for that, so densities below 72 or above 600 per inch pass as a scale here, unlike
        // in fromInches().
        if (xPerInch >= 72 && xPerInch <= 600 && yPerInch >= 72 && yPerInch <= 600)
            return std::nullopt;
        return micrometresPer(r.xResolution, r.yResolution, 10000);
    }
    case 2:
        return fromInches(r.xResolution, r.yResolution);
    default:
        return std::nullopt;
    }
}

std::optional<PictureScale> scaleOfPng(std::uint32_t xPerUnit, std::uint32_t yPerUnit, int unit)
{
    // Unit 1 is the metre. 40000 pixels per metre are about 1016 per inch, close to the limit
    // fromInches() uses. 2000000 per metre give 0.5 micrometres.
    if (unit != 1 || xPerUnit <= 40000 || yPerUnit <= 40000)
        return std::nullopt;
    return micrometresPer(xPerUnit, yPerUnit, 1e6);
}

namespace {

// Reads pieces of a file at any offset; a piece past the end comes back short.
class FileReader {
public:
    explicit FileReader(const QString &path) { openRegularFile(m_file, path); }
    QByteArray at(quint64 offset, qint64 n)
    {
        // The offset is compared while still unsigned, so a huge one from a damaged file cannot
        // turn negative in the cast. Failure gives an empty array, which callers notice by its
        // size.
        if (n < 0 || offset > quint64(m_file.size()) || !m_file.seek(qint64(offset)))
            return {};
        return m_file.read(n);
    }
    qint64 size() const { return m_file.size(); }

private:
    QFile m_file;
};

// Keeps a reference, so the array must outlive this object. u() does not check its range: callers
// compare the array's size first. The bytes 01 02 read as 0x0102 in big-endian order and as 0x0201
// otherwise.
class Bytes {
public:
    Bytes(const QByteArray &b, bool bigEndian) : m_b(b), m_big(bigEndian) {}
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at + n <= m_b.size(); }
    quint64 u(qsizetype at, int n) const
    {
        quint64 v = 0;
        for (int i = 0; i < n; ++i) {
            const quint64 byte = uchar(m_b[at + (m_big ? i : n - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }

private:
    const QByteArray &m_b;
    bool m_big;
};

constexpr qint64 MaxDescription = 1 << 20;
// Together with the entry size this bounds the table read at 4096 * 20 = 81920 bytes, whatever
// count the file claims.
constexpr quint64 MaxTiffEntries = 4096;

PictureFacts tiffFacts(FileReader &file)
{
    PictureFacts facts;
    const QByteArray head = file.at(0, 16);
    if (head.size() < 8)
        return facts;
    const bool big = head.startsWith("MM");
    const Bytes h(head, big);
    const bool bigTiff = h.u(2, 2) == 43;
    if (bigTiff && head.size() < 16)
        return facts;
    // Only the first directory is read, so the facts are those of the file's first image.
    const quint64 ifd = bigTiff ? h.u(8, 8) : h.u(4, 4);
    const int countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12, valueSize = bigTiff ? 8 : 4;
    const QByteArray countBytes = file.at(ifd, countSize);
    if (countBytes.size() < countSize)
        return facts;
    const quint64 entries = Bytes(countBytes, big).u(0, countSize);
    if (entries > MaxTiffEntries)
        return facts;
    const QByteArray table = file.at(ifd + quint64(countSize), qint64(entries) * entrySize);
    if (table.size() < qsizetype(entries) * entrySize)
        return facts;
    const Bytes t(table, big);
    TiffResolution resolution;
    std::optional<quint64> width, height;
    // Bytes per value, indexed by the TIFF field type. A 0 marks a number that is no known type,
    // and such entries are skipped.
    const int typeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    for (quint64 k = 0; k < entries; ++k) {
        const qsizetype e = qsizetype(k) * entrySize;
        const quint64 tag = t.u(e, 2), type = t.u(e + 2, 2);
        const quint64 count = bigTiff ? t.u(e + 4, 8) : t.u(e + 4, 4);
        const qsizetype valueAt = e + (bigTiff ? 12 : 8);
        // The limit on count also keeps the product below from overflowing: at most 2^20 values of
        // 8 bytes.
        if (type >= std::size(typeSizes) || typeSizes[type] == 0 || count == 0 || count > quint64(MaxDescription))
            continue;
        const quint64 bytes = count * quint64(typeSizes[type]);
        // The value itself, where it fits in the entry, else at the offset the entry gives.
        const QByteArray value = bytes <= quint64(valueSize) ? table.mid(valueAt, qsizetype(bytes))
                                                             : file.at(t.u(valueAt, valueSize), qint64(bytes));
        if (value.size() < qsizetype(bytes))
            continue;
        const Bytes v(value, big);
        // Accepts the unsigned 16, 32 and 64-bit types and reads the first value only. The size
        // check above guarantees that its bytes are there.
        const auto whole = [&]() -> std::optional<quint64> {
            if (type == 3)
                return v.u(0, 2);
            if (type == 4 || type == 16)
                return v.u(0, type == 4 ? 4 : 8);
            return std::nullopt;
        };
        // 0 stands for a wrong type or a zero denominator. The scale functions refuse a resolution
        // of 0, so it never becomes a pixel size.
        const auto rational = [&]() -> double {
            if (type != 5)
                return 0;
            const double denominator = double(v.u(4, 4));
            return denominator > 0 ? double(v.u(0, 4)) / denominator : 0;
        };
        switch (tag) {
        case 256: width = whole(); break;
        case 257: height = whole(); break;
        case 270:
            if (type == 2)
                resolution.description = value.left(value.indexOf('\0') < 0 ? value.size() : value.indexOf('\0'));
            break;
        case 282: resolution.xResolution = rational(); break;
        case 283: resolution.yResolution = rational(); break;
        case 296:
            if (const std::optional<quint64> unit = whole())
                resolution.resolutionUnit = int(*unit);
            break;
        default: break;
        }
    }
    if (width && height && *width > 0 && *height > 0 && *width <= quint64(INT_MAX) && *height <= quint64(INT_MAX))
        facts.size = QSize(int(*width), int(*height));
    // Worked out after the loop, because the scale needs the description, both resolutions and the
    // unit together.
    facts.scale = scaleOfTiff(resolution);
    return facts;
}

PictureFacts pngFacts(FileReader &file)
{
    PictureFacts facts;
    // The chunks begin behind the 8-byte signature. The loop's bound limits the work on a file
    // made of countless tiny chunks.
    quint64 at = 8;
    for (int chunk = 0; chunk < 1000; ++chunk) {
        const QByteArray header = file.at(at, 8);
        if (header.size() < 8)
            break;
        const Bytes h(header, true);
        const quint64 length = h.u(0, 4);
        const QByteArray type = header.mid(4, 4);
        // PNG places pHYs before the image data, so nothing of use follows here.
        if (type == "IDAT" || type == "IEND")
            break;
        if (type == "IHDR" || type == "pHYs") {
            const QByteArray data = file.at(at + 8, 13);
            const Bytes d(data, true);
            if (type == "IHDR" && data.size() >= 8 && d.u(0, 4) > 0 && d.u(4, 4) > 0 && d.u(0, 4) <= quint64(INT_MAX) &&
                d.u(4, 4) <= quint64(INT_MAX))
                facts.size = QSize(int(d.u(0, 4)), int(d.u(4, 4)));
            if (type == "pHYs" && length == 9 && data.size() >= 9)
                facts.scale = scaleOfPng(std::uint32_t(d.u(0, 4)), std::uint32_t(d.u(4, 4)), int(d.u(8, 1)));
        }
        // 12 covers the length, type and checksum fields, which the length itself leaves out. A
        // 13-byte IHDR at 8 puts the next chunk at 33.
        at += 12 + length;
    }
    return facts;
}

PictureFacts bitmapFacts(FileReader &file)
{
    PictureFacts facts;
    const QByteArray head = file.at(0, 26);
    if (head.size() < 26 || !head.startsWith("BM"))
        return facts;
    const Bytes b(head, false);
    // A 12-byte header is the old form with unsigned 16-bit sides; others hold signed 32-bit ones.
    if (b.u(14, 4) == 12) {
        facts.size = QSize(int(b.u(18, 2)), int(b.u(20, 2)));
    } else {
        // A negative height only means that the rows run from top to bottom. The absolute value is
        // taken in 64 bits, where even the lowest 32-bit number has one.
        const qint64 w = qint32(b.u(18, 4)), h = qint32(b.u(22, 4));
        facts.size = QSize(int(w), int(std::llabs(h)));
    }
    if (facts.size->isEmpty())
        facts.size.reset();
    return facts;
}

PictureFacts jpegFacts(FileReader &file)
{
    PictureFacts facts;
    quint64 at = 2;
    if (file.at(0, 2) != QByteArray("\xFF\xD8", 2))
        return facts;
    for (int segment = 0; segment < 10000; ++segment) {
        const QByteArray marker = file.at(at, 4);
        if (marker.size() < 4 || uchar(marker[0]) != 0xFF)
            break;
        const uchar kind = uchar(marker[1]);
        if (kind == 0xFF) {
            ++at; // fill byte
            continue;
        }
        const Bytes m(marker, true);
        // C4, C8 and CC lie in the range of the frame markers but start no frame. The frame holds
        // a precision byte, then height, then width, hence the offsets 1 and 3.
        if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC) {
            const QByteArray frame = file.at(at + 4, 5);
            if (frame.size() < 5)
                break;
            const Bytes f(frame, true);
            if (f.u(1, 2) > 0 && f.u(3, 2) > 0)
                facts.size = QSize(int(f.u(3, 2)), int(f.u(1, 2)));
            break;
        }
        if (kind == 0xD9 || kind == 0xDA)
            break;
        // The segment's length includes its own two bytes but not the marker. A length of 16 at
        // offset 2 leads to 20.
        at += 2 + m.u(2, 2);
    }
    return facts;
}

} // namespace

PictureFacts readPictureFacts(const QString &path)
{
    FileReader file(path);
    // The contents outrank the name, so a PNG file named .jpg is still read as PNG.
    const PictureFormat *signed_ = formatSignedBy(file.at(0, SignatureLength));
    const PictureFormatId id = signed_ ? signed_->id : pictureFormatOfName(path).id;
    switch (id) {
    case PictureFormatId::Tiff: return tiffFacts(file);
    case PictureFormatId::Png: return pngFacts(file);
    case PictureFormatId::Bitmap: return bitmapFacts(file);
    case PictureFormatId::Jpeg: return jpegFacts(file);
    }
    return {};
}

QSize pictureSizeOf(const QString &path, const PictureFacts &facts)
{
    if (facts.size)
        return *facts.size;
    return readPictureFile(path).samples.size();
}

} // namespace spotra
