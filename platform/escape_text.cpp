#include "platform/escape_text.h"

#include <cstddef>

namespace {

void appendOctal(std::string& out, unsigned char byte) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// The length of the valid UTF-8 sequence of two or more bytes at `at`, and
// its code point; 0 when the bytes there are not one (a stray continuation
// byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length == 0 || text.size() - at < length) return 0;
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    codePoint = cp;
    return length;
}

}  // namespace

std::string escapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            out += "\\\\";
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            appendOctal(out, byte);
            ++at;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
        } else if (char32_t cp = 0; std::size_t length = sequenceAt(text, at, cp)) {
            // A C1 control is valid UTF-8, but terminals act on it (U+009B is
            // the one-byte CSI): both of its bytes are shown escaped.
            for (std::size_t i = 0; i < length; ++i) {
                const auto part = static_cast<unsigned char>(text[at + i]);
                if (cp <= 0x9F)
                    appendOctal(out, part);
                else
                    out += static_cast<char>(part);
            }
            at += length;
        } else {
            // Not UTF-8: this byte alone, and the next is looked at afresh.
            appendOctal(out, byte);
            ++at;
        }
    }
    return out;
}

std::string inCharset(std::string_view line, Charset charset) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t at = 0; at < line.size(); ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        const bool c1 = byte == 0xC2 && at + 1 < line.size() &&
                        static_cast<unsigned char>(line[at + 1]) <= 0x9F &&
                        static_cast<unsigned char>(line[at + 1]) >= 0x80;
        if (charset == Charset::Other && byte >= 0x80) {
            appendOctal(out, byte);
        } else if (c1) {
            appendOctal(out, byte);
            appendOctal(out, static_cast<unsigned char>(line[++at]));
        } else {
            out += line[at];
        }
    }
    return out;
}
