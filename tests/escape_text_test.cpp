// The escaping of outside text for standard output and standard error.
#include "platform/escape_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/cp437.h"

namespace {

struct EscapeCase {
    const char* label;
    std::string text;
    std::string shown;
};

const EscapeCase kCases[] = {
    {"empty", "", ""},
    {"printable ASCII kept", "SAVEGAME.WLD ~/a b'\"$", "SAVEGAME.WLD ~/a b'\"$"},
    {"backslash doubled", "C:\\GAMES\\X", "C:\\\\GAMES\\\\X"},
    {"an escaped byte's look-alike stays apart", "\\033", "\\\\033"},
    {"NUL and the C0 edges", std::string("\0\x01\x1f", 3), "\\000\\001\\037"},
    {"tab, newline and carriage return", "a\tb\nc\rd", "a\\011b\\012c\\015d"},
    {"ESC sequences", "\x1b]2;owned\x07\x1b[2J", "\\033]2;owned\\007\\033[2J"},
    {"DEL", "x\x7fy", "x\\177y"},
    {"UTF-8 kept: 2, 3 and 4 bytes",
     "Ma\xc3\xb1"
     "ana \xe2\x94\x82 \xf0\x9f\x98\x80",
     "Ma\xc3\xb1"
     "ana \xe2\x94\x82 \xf0\x9f\x98\x80"},
    {"C1 controls: U+0080, CSI U+009B, U+009F",
     "\xc2\x80\xc2\x9b"
     "1m\xc2\x9f",
     "\\302\\200\\302\\233"
     "1m\\302\\237"},
    {"U+00A0, the first after C1, kept", "\xc2\xa0", "\xc2\xa0"},
    {"raw 8-bit CSI, not UTF-8",
     "\x9b"
     "31m",
     "\\233"
     "31m"},
    {"stray continuation byte", "a\x80z", "a\\200z"},
    {"Latin-1 byte", "caf\xe9", "caf\\351"},
    {"cut sequence at the end", "ab\xe2\x94", "ab\\342\\224"},
    {"cut sequence before ASCII",
     "\xe2\x94"
     "x",
     "\\342\\224x"},
    {"overlong slash", "\xc0\xaf", "\\300\\257"},
    {"overlong NUL", "\xe0\x80\x80", "\\340\\200\\200"},
    {"surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
    {"U+10FFFF kept", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"lead bytes F8 and FF", "\xf8\xff", "\\370\\377"},
    {"bad byte, then valid UTF-8 read afresh", "\xff\xc3\xa9", "\\377\xc3\xa9"},
};

TEST(EscapeText, EveryByteATerminalCouldActOnIsShownInOctal) {
    for (const EscapeCase& c : kCases) EXPECT_EQ(escapeText(c.text), c.shown) << c.label;
}

TEST(EscapeText, AnyTwoBytesComeOutAsUtf8WithoutControls) {
    // Every pair of bytes: the result is valid UTF-8 whose code points hold
    // no C0 control, no DEL and no C1 control.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string text{static_cast<char>(a), static_cast<char>(b)};
            const std::optional<std::u32string> shown = decodeUtf8(escapeText(text));
            ASSERT_TRUE(shown) << a << " " << b;
            for (char32_t cp : *shown)
                ASSERT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) << a << " " << b;
        }
}

}  // namespace
