#include "workspace_files/marker_text_reader.h"

#include <algorithm>

namespace spotra {

namespace {

constexpr int EndOfInput = -1;
constexpr char CtrlZ = 0x1A;
constexpr std::size_t ChunkSize = 64 * 1024;
constexpr int MaxWordLength = 32;

bool isBlank(int c) { return c <= 0x20; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits only, at least one; the value saturates just above limit so it cannot overflow.
std::optional<std::uint64_t> digitsValue(QByteArrayView digits, int base, std::uint64_t limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0 || d >= base)
            return std::nullopt;
        value = std::min(value * std::uint64_t(base) + std::uint64_t(d), limit + 1);
    }
    if (value > limit)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int32_t> parseMarkerNumber(QByteArrayView word)
{
    qsizetype prefix = 0;
    if (word.startsWith('$') || word.startsWith('x') || word.startsWith('X'))
        prefix = 1;
    else if (word.startsWith("0x") || word.startsWith("0X"))
        prefix = 2;
    if (prefix > 0) {
        const auto value = digitsValue(word.sliced(prefix), 16, 0xFFFFFFFFu);
        if (!value)
            return std::nullopt;
        return std::int32_t(std::uint32_t(*value));
    }

    const bool negative = word.startsWith('-');
    if (negative || word.startsWith('+'))
        word = word.sliced(1);
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    const auto value = digitsValue(word, 10, limit);
    if (!value)
        return std::nullopt;
    return std::int32_t(negative ? -std::int64_t(*value) : std::int64_t(*value));
}

MarkerTextReader::MarkerTextReader(QByteArrayView bytes)
    : m_pos(bytes.data()), m_end(bytes.data() + bytes.size())
{
}

MarkerTextReader::MarkerTextReader(Source source)
    : m_source(std::move(source)), m_buffer(ChunkSize)
{
}

// The next byte without taking it, or EndOfInput. A Ctrl-Z ends the input for good.
int MarkerTextReader::peek()
{
    if (m_ended)
        return EndOfInput;
    if (m_pos == m_end) {
        const std::size_t n = m_source ? m_source(m_buffer.data(), m_buffer.size()) : 0;
        if (n == 0) {
            m_ended = true;
            return EndOfInput;
        }
        m_pos = m_buffer.data();
        m_end = m_pos + n;
    }
    if (*m_pos == CtrlZ) {
        m_ended = true;
        return EndOfInput;
    }
    return static_cast<unsigned char>(*m_pos);
}

int MarkerTextReader::get()
{
    const int c = peek();
    if (c == EndOfInput)
        return c;
    ++m_pos;
    if (m_afterCr) {
        // The CR ended its line, alone or together with this LF.
        m_afterCr = false;
        ++m_line;
        if (c == '\n')
            return c;
    }
    if (c == '\n')
        ++m_line;
    else if (c == '\r')
        m_afterCr = true;
    return c;
}

// A CR has just been read: it ends the line, together with an LF right behind it.
void MarkerTextReader::endLineAfterCr()
{
    if (peek() == '\n')
        get();
}

void MarkerTextReader::skipLine()
{
    for (;;) {
        const int c = get();
        if (c == EndOfInput || c == '\n')
            return;
        if (c == '\r')
            return endLineAfterCr();
    }
}

// Skips blanks and control bytes across line ends, then reads one word of at most 32 bytes.
// The input ending before a word begins gives 0. wordLine is set to the line the word stands on.
std::optional<std::int32_t> MarkerTextReader::readNumber(std::int64_t &wordLine)
{
    while (peek() != EndOfInput && isBlank(peek()))
        get();
    wordLine = line();
    char word[MaxWordLength];
    int length = 0;
    while (length < MaxWordLength && peek() != EndOfInput && !isBlank(peek()))
        word[length++] = char(get());
    if (length == 0)
        return 0;
    return parseMarkerNumber(QByteArrayView(word, length));
}

char markerLetter(char first)
{
    const char upper = first >= 'a' && first <= 'z' ? char(first - 'a' + 'A') : first;
    for (const char *l = MarkerLetters; *l; ++l)
        if (upper == *l)
            return upper;
    return 0;
}

MarkerLine MarkerTextReader::next()
{
    for (;;) {
        const int first = get();
        if (first == EndOfInput)
            return {};
        // An empty line ends where it begins, whichever line end it has.
        if (first == '\n')
            continue;
        if (first == '\r') {
            endLineAfterCr();
            continue;
        }
        const char letter = markerLetter(char(first));
        if (!letter) {
            skipLine();
            continue;
        }
        // Both numbers are read and the line is finished even when the first is malformed.
        std::int64_t xLine = 0, yLine = 0;
        const auto x = readNumber(xLine);
        const auto y = readNumber(yLine);
        skipLine();
        if (!x || !y) {
            MarkerLine malformed{MarkerLine::Malformed};
            malformed.line = !x ? xLine : yLine;
            return malformed;
        }
        return {MarkerLine::Marker, letter, *x, *y};
    }
}

} // namespace spotra
