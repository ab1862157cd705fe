// The escaping of outside text for standard output and standard error, and
// text lines put into the user's character set.
#include "platform/escape_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "platform/charset_stream.h"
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

// Where the terminal reads Latin-1 (or the C locale's ASCII), UTF-8's
// bytes from 0x80 up are characters of their own, 0x80 to 0x9F controls:
// the second byte of U+00DD (C3 9D) is OSC there.
TEST(EscapeText, ALineInAnotherCharsetHasEveryByteFrom0x80UpInOctal) {
    struct Case {
        const char* label;
        std::string line;
        std::string utf8, other;
    };
    const Case cases[] = {
        {"ASCII kept in both", "game 0 gameName: \"A\\\\b\"", "game 0 gameName: \"A\\\\b\"",
         "game 0 gameName: \"A\\\\b\""},
        {"U+00DD, the OSC in Latin-1", "x\xc3\x9d.wld: saved", "x\xc3\x9d.wld: saved",
         "x\\303\\235.wld: saved"},
        {"a C1 control, in UTF-8 too",
         "\xc2\x9b"
         "2J",
         "\\302\\233"
         "2J",
         "\\302\\233"
         "2J"},
        {"U+00A0 and a 4-byte sequence", "\xc2\xa0\xf0\x9f\x98\x80", "\xc2\xa0\xf0\x9f\x98\x80",
         "\\302\\240\\360\\237\\230\\200"},
        {"newlines kept", "a\nb\n", "a\nb\n", "a\nb\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inCharset(c.line, Charset::Utf8), c.utf8) << c.label;
        EXPECT_EQ(inCharset(c.line, Charset::Other), c.other) << c.label;
    }
    // Whatever the bytes, nothing from 0x80 up is left in another charset.
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    for (char c : inCharset(every, Charset::Other)) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

// Standard error as such a stream: a C1 control split between two writes
// is still caught; a lone 0xC2 at the end goes out as it came.
TEST(EscapeText, AStreamInTheUsersCharsetConvertsAcrossWrites) {
    std::ostringstream target;
    {
        CharsetStreambuf buffer(*target.rdbuf(), Charset::Utf8);
        std::ostream err(&buffer);
        err << "a\xc2" << std::flush << "\x9b"
            << "b \xc3\x9d \xc2";
    }
    EXPECT_EQ(target.str(), "a\\302\\233b \xc3\x9d \xc2");
    std::ostringstream latin;
    {
        CharsetStreambuf buffer(*latin.rdbuf(), Charset::Other);
        std::ostream err(&buffer);
        err << "x\xc3" << '\x9d' << ".wld\n";
    }
    EXPECT_EQ(latin.str(), "x\\303\\235.wld\n");
}

}  // namespace
