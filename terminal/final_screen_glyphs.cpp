#include "terminal/final_screen_glyphs.h"

#include <climits>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/posix/user_charset.h"
#include "terminal/cell_looks.h"

namespace {

// Present and not empty.
bool present(const char* capability) {
    return capability != nullptr && *capability != '\0';
}

}  // namespace

FinalScreenGlyphs::FinalScreenGlyphs(const Capabilities& entry) {
    utf8_ = takeUserCharset();
    if (utf8_) return;
    const char* enter = entry.string(Capability::smacs);
    const char* leave = entry.string(Capability::rmacs);
    const char* pairs = entry.string(Capability::acsc);
    if (!present(enter) || !present(leave) || !present(pairs)) return;
    enter_ = enter;
    leave_ = leave;
    // Pairs of a line-drawing code and the character that draws it.
    for (const char* at = pairs; at[0] != '\0' && at[1] != '\0'; at += 2) {
        unsigned char code = static_cast<unsigned char>(at[0]);
        if (code < sizeof drawn_) drawn_[code] = at[1];
    }
}

void FinalScreenGlyphs::append(std::string& out, std::uint8_t ch) {
    if (ch >= 0x20 && ch < 0x7F) {
        // Inside the line-drawing set a letter such as q could show as a line.
        endLineDrawing(out);
        out += static_cast<char>(ch);
        return;
    }
    char32_t glyph = cp437ToUnicode(ch);
    if (utf8_) {
        appendUtf8(out, glyph);
        return;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
    if (length != static_cast<std::size_t>(-1)) {
        endLineDrawing(out);
        out.append(bytes, length);
        return;
    }
    char code = lineDrawingCode(ch);
    char drawn = code != 0 ? drawn_[static_cast<unsigned char>(code)] : '\0';
    if (drawn != '\0') {
        // A run shares one switch: three box characters in a row give enter_ once, then the three
        // characters.
        if (!drawing_) out += enter_;
        drawing_ = true;
        out += drawn;
        return;
    }
    endLineDrawing(out);
    out += asciiStandIn(glyph);
}

void FinalScreenGlyphs::endLineDrawing(std::string& out) {
    if (!drawing_) return;
    out += leave_;
    drawing_ = false;
}
