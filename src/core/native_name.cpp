#include "core/native_name.h"

#include <QUrl>

namespace spotra {

namespace {

constexpr char16_t FirstKeptByte = 0xDC80; // stands for the byte 0x80; 0xDCFF for 0xFF

// Whether name[i] stands for a kept byte: U+DC80..U+DCFF, and not the low half of a pair (U+1F480
// is D83D DC80).
bool isKeptByte(const QString &name, qsizetype i)
{
    const char16_t c = name[i].unicode();
    return c >= FirstKeptByte && c <= FirstKeptByte + 0x7F && !(i > 0 && name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0 when it is none (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
qsizetype validSequence(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    qsizetype length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // the surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    return length;
}

} // namespace

QString nameFromNative(const QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype start = 0; // of the valid run not yet taken
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = validSequence(bytes.sliced(i));
        if (n > 0) {
            i += n;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(start, i - start));
        name += QChar(char16_t(FirstKeptByte + (static_cast<unsigned char>(bytes[i]) - 0x80)));
        start = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(start));
    return name;
}

QByteArray nativeName(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isKeptByte(name, i))
            continue;
        bytes += QStringView(name).sliced(start, i - start).toUtf8();
        bytes += char(0x80 + (name[i].unicode() - FirstKeptByte));
        start = i + 1;
    }
    bytes += QStringView(name).sliced(start).toUtf8();
    return bytes;
}

QString shownName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isKeptByte(name, i))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

bool isPlainName(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isKeptByte(name, i))
            return false;
    return true;
}

QString nameFromFileUrl(const QUrl &url)
{
    return nameFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

} // namespace spotra
