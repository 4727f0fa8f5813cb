#pragma once

#include <QByteArrayView>

namespace spotra {

// The formats whose files say what they are in their first bytes, whatever their names.
enum class SignedFormat { None, Tiff, Png };

// The number of first bytes of a file signedFormat() looks at.
inline constexpr int SignatureLength = 8;

// TIFF ("II*\0", "MM\0*", BigTIFF "II+\0", "MM\0+") or PNG (its eight-byte signature) for the
// first bytes of a file; None for anything else, also for fewer bytes than a signature has.
SignedFormat signedFormat(QByteArrayView head);

} // namespace spotra
