#include "textmodes/json_writer.h"

#include <array>
#include <charconv>

namespace {

// A byte that a JSON string holds as it is: no quote, no backslash, no
// control, and no 0xC2, which may begin a C1 control.
bool plain(unsigned char byte) {
    return byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0x7F && byte != 0xC2;
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void JsonWriter::newLine(std::size_t depth) {
    char* to = room(1 + 2 * depth);
    *to = '\n';
    std::memset(to + 1, ' ', 2 * depth);
    at_ += 1 + 2 * depth;
}

void JsonWriter::open(char bracket) {
    beforeValue();
    *room(1) = bracket;
    ++at_;
    empty_.push_back(1);
}

void JsonWriter::close(char bracket) {
    const bool wasEmpty = empty_.back() != 0;
    empty_.pop_back();
    if (!wasEmpty && pretty_) newLine(empty_.size());
    *room(1) = bracket;
    ++at_;
}

void JsonWriter::number(long long value) {
    beforeValue();
    char* to = room(24);
    at_ += static_cast<std::size_t>(std::to_chars(to, to + 24, value).ptr - to);
}

void JsonWriter::quoted(std::string_view utf8) {
    // At most six bytes for each byte of the text (\u00XX), and the quotes.
    char* to = room(6 * utf8.size() + 2);
    char* const start = to;
    auto escaped = [&](unsigned code) {
        const char form[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
        std::memcpy(to, form, sizeof form);
        to += sizeof form;
    };
    *to++ = '"';
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (plain(byte)) {
            *to++ = static_cast<char>(byte);
            continue;
        }
        const char named = byte == '"'    ? '"'
                           : byte == '\\' ? '\\'
                           : byte == '\b' ? 'b'
                           : byte == '\f' ? 'f'
                           : byte == '\n' ? 'n'
                           : byte == '\r' ? 'r'
                           : byte == '\t' ? 't'
                                          : '\0';
        const auto next = at + 1 < utf8.size() ? static_cast<unsigned char>(utf8[at + 1]) : 0u;
        if (named != '\0') {
            *to++ = '\\';
            *to++ = named;
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080 to U+009F, the C1 controls.
            escaped(next);
            ++at;
        } else if (byte == 0xC2) {
            *to++ = static_cast<char>(byte);
        } else {
            escaped(byte);  // another control, or DEL
        }
    }
    *to++ = '"';
    at_ += static_cast<std::size_t>(to - start);
}

char* hexDigits(char* to, const std::uint8_t* bytes, std::size_t count) {
    // Both digits of a byte at once: an export is a third hex digits.
    static const std::array<std::array<char, 2>, 256> kPairs = [] {
        std::array<std::array<char, 2>, 256> pairs;
        for (int byte = 0; byte < 256; ++byte) pairs[byte] = {kHex[byte >> 4], kHex[byte & 15]};
        return pairs;
    }();
    for (std::size_t i = 0; i < count; ++i, to += 2) std::memcpy(to, kPairs[bytes[i]].data(), 2);
    return to;
}

void JsonWriter::hexText(const std::uint8_t* bytes, std::size_t count) {
    beforeValue();
    char* to = room(2 * count + 2);
    *to++ = '"';
    *hexDigits(to, bytes, count) = '"';
    at_ += 2 * count + 2;
}
