#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace spotra {

// The letters that start a marker line, in upper case; a line may use either case.
inline constexpr char MarkerLetters[] = "RGBK";

// The letter of a marker line for its first byte, in upper case; 0 when the byte starts no
// marker line.
char markerLetter(char first);

// What the reader found on the next marker line of a marker text file.
struct MarkerLine {
    enum Kind { Marker, Malformed, End };
    Kind kind = End;
    char letter = 0; // one of MarkerLetters
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Malformed: the line, counted from 1, on which the first malformed number stands.
    std::int64_t line = 0;
};

// Reads a marker text file as a stream of bytes, line by line. A line whose first byte is one
// of the letters R, G, B, K (either case) is a marker line: two numbers follow, read across line
// ends if need be, and the rest of the line is dropped. Every other line is skipped. LF, CR LF
// and a lone CR each end a line. The input ends with the bytes, or for good at a Ctrl-Z (0x1A).
class MarkerTextReader {
public:
    // Fills buf with up to cap bytes and returns how many; 0 at the end. It may throw.
    using Source = std::function<std::size_t(char *buf, std::size_t cap)>;

    // Reads bytes that are all in memory; they must outlive the reader.
    explicit MarkerTextReader(QByteArrayView bytes);
    // Reads from a source in chunks, so a file of any size needs only a small buffer.
    explicit MarkerTextReader(Source source);

    // The next marker line, a Malformed one when a number on it is not well formed, or End.
    MarkerLine next();

private:
    int peek();
    int get();
    // The line of the next byte, counted from 1 as the line ends described above go by.
    std::int64_t line() const { return m_line + (m_afterCr ? 1 : 0); }
    void endLineAfterCr();
    void skipLine();
    std::optional<std::int32_t> readNumber(std::int64_t &wordLine);

    Source m_source;
    std::vector<char> m_buffer;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;
    bool m_ended = false;
    std::int64_t m_line = 1;
    bool m_afterCr = false; // the byte last taken was a CR, which ends its line unless an LF follows
};

// The value of one word read as a number of a marker line: a decimal with an optional sign in
// the signed 32-bit range, or, without a sign, a "$", "x", "X", "0x" or "0X" prefix and hex
// digits up to FFFFFFFF taken as a signed 32-bit value. Nothing when the word is anything else.
std::optional<std::int32_t> parseMarkerNumber(QByteArrayView word);

} // namespace spotra
