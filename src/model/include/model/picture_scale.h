#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringView>

#include <optional>

namespace spotra {

// The lengths a pixel's size is given in.
enum class LengthUnit { Nanometre, Micrometre, Millimetre, Centimetre, Metre };

// The areas a density is given per; Megapixel is the one a picture without a scale has.
enum class AreaUnit { SquareMillimetre, SquareMicrometre, SquareCentimetre, SquareMetre, Hectare, Megapixel };

// The size of one picture pixel in a length unit; width and height may differ. Both are finite and
// greater than 0 (see isValid()).
struct PictureScale {
    double pixelWidth = 0;
    double pixelHeight = 0;
    LengthUnit unit = LengthUnit::Micrometre;

    bool isValid() const;
    bool operator==(const PictureScale &) const = default;
};

// The unit's short name as files and the command line write it: nm, um, mm, cm, m.
QString lengthUnitCode(LengthUnit unit);
// The unit as the user reads it: nm, µm, mm, cm, m.
QString lengthUnitSymbol(LengthUnit unit);
// The unit of a name: the codes above, "µm" (either micro sign), "micron", "microns", "micrometer",
// "nanometer", ... as pictures' descriptions write them; nothing for any other.
std::optional<LengthUnit> lengthUnitFromName(QStringView name);
// The power of ten of a metre the unit is (-9 for nm).
int lengthUnitExponent(LengthUnit unit);

// The area unit's code as files and the command line write it: mm2, um2, cm2, m2, ha, mpx.
QString areaUnitCode(AreaUnit unit);
// The area unit as the user reads it: mm², µm², cm², m², ha, MP.
QString areaUnitSymbol(AreaUnit unit);
std::optional<AreaUnit> areaUnitFromCode(QStringView code);
// The unit densities are given per by default: mm² with a scale, megapixels without.
AreaUnit defaultAreaUnit(bool hasScale);

// A pixel size as typed: a number and a unit, with or without a space between ("0.25um",
// "0.25 µm", "1.5e-3 mm"); the pixel square. Nothing for anything else, also for a size that is not
// greater than 0 or not finite.
std::optional<PictureScale> parsePixelSize(QStringView text);

// An area of areaPx picture pixels in the area unit: with a scale in its unit squared, converted by
// one exact power of ten (so 16 000 000 pixels of 0.25 µm give exactly 1 mm²); without one in
// megapixels. A length unit for an area unit needs a scale: Megapixel is the only unit without one,
// and with a scale Megapixel gives megapixels too.
double areaIn(double areaPx, const std::optional<PictureScale> &scale, AreaUnit unit);

// A length along x and y of a number of pixels in the scale's unit.
double lengthIn(double dxPx, double dyPx, const PictureScale &scale);

// The scale's messages.
class ScaleMessages {
    Q_DECLARE_TR_FUNCTIONS(spotra::ScaleMessages)
public:
    // A pixel size that cannot be read, naming the text.
    static QString notAPixelSize(const QString &text);
};

} // namespace spotra
