/*
 * Converts between pixels and physical lengths and areas, and between units and their text. A
 * scale holds the width and height of one pixel in a length unit; parsePixelSize reads one from
 * text and refuses what isValid would reject. Conversions multiply by the pixel's sides and then
 * shift by a power of ten, found from the exponents of the length unit and the area unit relative
 * to the metre. Without a scale, areas come out in megapixels whatever unit is asked for.
 */
#include "model/picture_scale.h"

#include <QRegularExpression>

#include <cmath>

namespace spotra {

bool PictureScale::isValid() const
{
    // The finite test is needed for infinity, which would pass the comparison with 0.
    return std::isfinite(pixelWidth) && std::isfinite(pixelHeight) && pixelWidth > 0 && pixelHeight > 0;
}

QString lengthUnitCode(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Nanometre: return QStringLiteral("nm");
    case LengthUnit::Micrometre: return QStringLiteral("um");
    case LengthUnit::Millimetre: return QStringLiteral("mm");
    case LengthUnit::Centimetre: return QStringLiteral("cm");
    case LengthUnit::Metre: return QStringLiteral("m");
    }
    // Reached only for a value outside the enumeration; the result is then a null string.
    return {};
}

QString lengthUnitSymbol(LengthUnit unit)
{
    // Only the micrometre differs, because its code is kept to plain ASCII.
    return unit == LengthUnit::Micrometre ? QStringLiteral("\u00B5m") : lengthUnitCode(unit);
}

std::optional<LengthUnit> lengthUnitFromName(QStringView name)
{
    // Case and surrounding spaces do not matter, so " MM " reads as millimetres.
    const QString n = name.trimmed().toString().toLower();
    struct Named {
        const char16_t *name;
        LengthUnit unit;
    };
    // The micro sign (U+00B5) and the Greek letter mu (U+03BC) look alike but are different
    // characters, so both spellings are listed.
    static const Named names[] = {
        {u"nm", LengthUnit::Nanometre},        {u"nanometer", LengthUnit::Nanometre},
        {u"nanometers", LengthUnit::Nanometre}, {u"nanometre", LengthUnit::Nanometre},
        {u"nanometres", LengthUnit::Nanometre}, {u"um", LengthUnit::Micrometre},
        {u"\u00B5m", LengthUnit::Micrometre},   {u"\u03BCm", LengthUnit::Micrometre},
        {u"micron", LengthUnit::Micrometre},    {u"microns", LengthUnit::Micrometre},
        {u"micrometer", LengthUnit::Micrometre}, {u"micrometers", LengthUnit::Micrometre},
        {u"micrometre", LengthUnit::Micrometre}, {u"micrometres", LengthUnit::Micrometre},
        {u"mm", LengthUnit::Millimetre},       {u"millimeter", LengthUnit::Millimetre},
        {u"millimeters", LengthUnit::Millimetre}, {u"millimetre", LengthUnit::Millimetre},
        {u"millimetres", LengthUnit::Millimetre}, {u"cm", LengthUnit::Centimetre},
        {u"centimeter", LengthUnit::Centimetre}, {u"centimeters", LengthUnit::Centimetre},
        {u"centimetre", LengthUnit::Centimetre}, {u"centimetres", LengthUnit::Centimetre},
        {u"m", LengthUnit::Metre},             {u"meter", LengthUnit::Metre},
        {u"meters", LengthUnit::Metre},        {u"metre", LengthUnit::Metre},
        {u"metres", LengthUnit::Metre},
    };
    for (const Named &candidate : names)
        if (n == QStringView(candidate.name))
            return candidate.unit;
    return std::nullopt;
}

int lengthUnitExponent(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Nanometre: return -9;
    case LengthUnit::Micrometre: return -6;
    case LengthUnit::Millimetre: return -3;
    case LengthUnit::Centimetre: return -2;
    case LengthUnit::Metre: return 0;
    }
    return 0;
}

namespace {

struct AreaNames {
    AreaUnit unit;
    const char16_t *code;
    const char16_t *symbol;
    int exponent; // the power of ten of a square metre
};

// One table serves codes, symbols and exponents, so a new unit needs a row here; without one,
// namesOf falls back to the first row. The megapixel's exponent is only a filler, since areaIn
// returns before using it.
constexpr AreaNames areaNames[] = {
    {AreaUnit::SquareMillimetre, u"mm2", u"mm\u00B2", -6}, {AreaUnit::SquareMicrometre, u"um2", u"\u00B5m\u00B2", -12},
    {AreaUnit::SquareCentimetre, u"cm2", u"cm\u00B2", -4}, {AreaUnit::SquareMetre, u"m2", u"m\u00B2", 0},
    {AreaUnit::Hectare, u"ha", u"ha", 4},                  {AreaUnit::Megapixel, u"mpx", u"MP", 0},
};

const AreaNames &namesOf(AreaUnit unit)
{
    for (const AreaNames &n : areaNames)
        if (n.unit == unit)
            return n;
    return areaNames[0];
}

// x times 10^exponent with one correctly rounded operation: the powers of ten up to 10^22 are
// exact doubles.
double timesPowerOfTen(double x, int exponent)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The units here need at most 22, for nanometres to hectares (2 * -9 - 4), so std::pow serves
    // only larger exponents. Negative exponents divide because 10^-n is not an exact double.
    const int magnitude = std::abs(exponent);
    const double power = magnitude <= 22 ? powers[magnitude] : std::pow(10.0, magnitude);
    return exponent >= 0 ? x * power : x / power;
}

} // namespace

QString areaUnitCode(AreaUnit unit)
{
    return QString::fromUtf16(namesOf(unit).code);
}

QString areaUnitSymbol(AreaUnit unit)
{
    return QString::fromUtf16(namesOf(unit).symbol);
}

std::optional<AreaUnit> areaUnitFromCode(QStringView code)
{
    // Unlike length names, codes must match exactly, including case.
    for (const AreaNames &n : areaNames)
        if (code == QStringView(n.code))
            return n.unit;
    return std::nullopt;
}

AreaUnit defaultAreaUnit(bool hasScale)
{
    return hasScale ? AreaUnit::SquareMillimetre : AreaUnit::Megapixel;
}

std::optional<PictureScale> parsePixelSize(QStringView text)
{
    // The number takes as many characters as it can but leaves at least one for the unit. A bare
    // "25" therefore splits into 2 and "5", and is refused because "5" names no unit.
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9.eE+-]+)\\s*(\\S+)\\s*$"));
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    bool number = false;
    const double size = match.captured(1).toDouble(&number);
    const std::optional<LengthUnit> unit = lengthUnitFromName(match.capturedView(2));
    // One number gives square pixels. The micrometre only fills the field when the unit is
    // unknown; the check below then discards the whole scale.
    const PictureScale scale{.pixelWidth = size, .pixelHeight = size, .unit = unit.value_or(LengthUnit::Micrometre)};
    if (!number || !unit || !scale.isValid())
        return std::nullopt;
    return scale;
}

double areaIn(double areaPx, const std::optional<PictureScale> &scale, AreaUnit unit)
{
    if (unit == AreaUnit::Megapixel || !scale)
        return areaPx / 1e6;
    const double inUnitSquared = areaPx * scale->pixelWidth * scale->pixelHeight;
    // The length exponent is doubled because the area is in squared units. For 1,000,000 pixels of
    // 0.25 um the product is 62,500 square micrometres; -12 - (-6) = -6 then gives 0.0625 square
    // millimetres.
    return timesPowerOfTen(inUnitSquared, 2 * lengthUnitExponent(scale->unit) - namesOf(unit).exponent);
}

double lengthIn(double dxPx, double dyPx, const PictureScale &scale)
{
    // Each axis is scaled before the root is taken, as pixels need not be square. The result is in
    // the scale's own unit.
    return std::hypot(dxPx * scale.pixelWidth, dyPx * scale.pixelHeight);
}

QString ScaleMessages::notAPixelSize(const QString &text)
{
    return tr("'%1' is no pixel size: a number greater than 0 and a unit (nm, um, mm, cm, m) are needed, "
              "as in 0.25um.")
        .arg(text);
}

} // namespace spotra
