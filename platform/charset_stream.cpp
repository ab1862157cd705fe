/*
 * Single bytes and whole runs both go through xsputn, which converts them with inCharset and
 * forwards the result, carrying a trailing 0xC2 over to the next call.
 */
#include "platform/charset_stream.h"

#include <string>

std::streambuf::int_type CharsetStreambuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize CharsetStreambuf::xsputn(const char* text, std::streamsize count) {
    std::string chunk;
    // The held byte goes first, so 0xC2 and 0x9B from separate writes reach inCharset as one pair.
    if (heldC2_) chunk += '\xC2';
    chunk.append(text, static_cast<std::size_t>(count));
    heldC2_ = charset_ == Charset::Utf8 && !chunk.empty() && chunk.back() == '\xC2';
    if (heldC2_) chunk.pop_back();
    const std::string shown = inCharset(chunk, charset_);
    const auto size = static_cast<std::streamsize>(shown.size());
    return target_.sputn(shown.data(), size) == size ? count : 0;
}

int CharsetStreambuf::sync() {
    return target_.pubsync();
}

CharsetStreambuf::~CharsetStreambuf() {
    if (heldC2_) {
        target_.sputc('\xC2');
        target_.pubsync();
    }
}
