// The strict JSON reader: what it accepts, and for what it refuses the
// place and the words.
#include "textmodes/strict_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

std::string placed(const StrictJson& read) {
    return std::to_string(read.place.line) + ":" + std::to_string(read.place.column) + ": " +
           read.message;
}

TEST(StrictJson, ReadsValidDocumentsWholeWithTheirKeysInOrder) {
    const std::string cases[] = {
        R"({"games": [{"slot": 0, "name": "x"}, {"slot": 1}], "format": "quelm-save"})",
        R"({"z": 1, "a": {"m": [true, false, null], "b": -0.5e-3}, "k": ""})",
        "  [1, 18446744073709551615, -9223372036854775808, \"\\u00e9\\ud83d\\ude00\"]\n",
        "\xEF\xBB\xBF{\"after a byte order mark\": 1}",
        "\"alone\"",
        "12",
    };
    for (const std::string& text : cases) {
        StrictJson read = readStrictJson(text, 32);
        EXPECT_EQ(read.fault, JsonFault::None) << text << ": " << placed(read);
        const std::string bare = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
        EXPECT_EQ(read.value.dump(), nlohmann::ordered_json::parse(bare).dump()) << text;
    }
    // Keys that differ only in the escapes they are written with are one key.
    EXPECT_EQ(readStrictJson(R"({"a": 1, "\u0061": 2})", 32).fault, JsonFault::Duplicate);
}

// JSON's data model has one kind of number: a value with a zero fraction or
// an exponent that denotes an integer is that integer, judged from its
// digits, not from a double that rounds them.
TEST(StrictJson, ANumberThatDenotesAnIntegerIsThatInteger) {
    struct Case {
        const char* text;
        std::optional<long long> integer;  // nothing: it stays a double
    };
    const Case cases[] = {
        {"30.0", 30},
        {"3e1", 30},
        {"3E+1", 30},
        {"300e-1", 30},
        {"0.03e3", 30},
        {"-0", 0},
        {"-0.0", 0},
        {"0e999999", 0},
        {"-12.500e1", -125},
        {"9223372036854775807.0", 9223372036854775807LL},
        {"-9223372036854775808.0", std::numeric_limits<long long>::min()},
        {"30.5", std::nullopt},
        {"30.000000000000000001", std::nullopt},
        {"3e-1", std::nullopt},
        {"1e19", std::nullopt},  // beyond 64 bits: a double, which no field takes
        {"9223372036854775808.0", std::nullopt},
    };
    for (const Case& c : cases) {
        const StrictJson read = readStrictJson(c.text, 32);
        ASSERT_EQ(read.fault, JsonFault::None) << c.text << ": " << placed(read);
        if (c.integer) {
            EXPECT_TRUE(read.value.is_number_integer()) << c.text << " read as " << read.value;
            EXPECT_EQ(read.value.get<long long>(), *c.integer) << c.text;
        } else {
            EXPECT_TRUE(read.value.is_number_float()) << c.text << " read as " << read.value;
        }
    }
    // Beyond a double's range a number is refused as before.
    EXPECT_EQ(readStrictJson("1e400", 32).fault, JsonFault::Syntax);
}

TEST(StrictJson, ASyntaxErrorSaysWhereAndWhatWasExpected) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "1:1: expected a value, found the end of the document"},
        {" \n ", "2:2: expected a value, found the end of the document"},
        {R"({"games": [)", "1:12: expected a value or ']', found the end of the document"},
        {"{\n  \"a\": [1,\n   2,, 3]}", "3:6: expected a value, found ','"},
        {"[1 2]", "1:4: expected ',' or ']', found a number"},
        {"[1}", "1:3: expected ',' or ']', found '}'"},
        {R"({"a":1 "b":2})", "1:8: expected ',' or '}', found a string"},
        {R"({"a":1,})", "1:8: expected a key in double quotes, found '}'"},
        {"{a: 1}", "1:2: expected a key in double quotes or '}', found 'a'"},
        {"{'a': 1}", "1:2: expected a key in double quotes or '}', found \"'\""},
        {R"({"a" 1})", "1:6: expected ':' after the key, found a number"},
        {"[True]", "1:2: expected a value or ']', found 'True'"},
        {"[1, tru]", "1:5: expected true, false or null, found 'tru'"},
        {"[-]", "1:3: expected a digit, found ']'"},
        {"[1.]", "1:4: expected a digit, found ']'"},
        {"[1e+", "1:5: expected a digit, found the end of the document"},
        {"[1e400]",
         "1:2: expected a number within the range of a double (up to about 1.8e308), found "
         "'1e400'"},
        // Strings: the byte at fault inside them.
        {"[\"abc",
         "1:6: expected '\"' to end the string begun at 1:2, found the end of the document"},
        {"[\"a\tb\"]",
         "1:4: expected a character of the string, found the control byte \\011, which JSON "
         "writes as \\u0009"},
        {R"(["a\x"])", "1:5: expected one of \" \\ / b f n r t u after a backslash, found 'x'"},
        {R"(["\u12g4"])", "1:7: expected four hex digits after \\u, found 'g4'"},
        {R"(["\udc00"])",
         "1:3: expected a high surrogate (\\ud800 to \\udbff) before the low surrogate \\udc00"},
        {R"(["\ud800\u0041"])",
         "1:9: expected a low surrogate (\\udc00 to \\udfff) after the high surrogate \\ud800, "
         "found \\u0041"},
        {"[\"caf\xe9\"]", "1:6: expected UTF-8 text in the string, found '\\351'"},
        {"[\"\xed\xa0\x80\"]", "1:3: expected UTF-8 text in the string, found '\\355'"},
        // Outside text in the message is escaped.
        {"[1, \x1b]2;x\x07]", "1:5: expected a value, found '\\033'"},
        {"[1, \xc2\x9b]", "1:5: expected a value, found '\\302\\233'"},
        {"{\"\xe2\x94\x82\xe2\x94\x82\" 1}", "1:11: expected ':' after the key, found a number"},
        // After the document's end: nothing, not even a second document.
        {"{} x", "1:4: expected the end of the document, found 'x'"},
        {"{}{}", "1:3: expected the end of the document, found '{'"},
        {R"({"a":1}})", "1:8: expected the end of the document, found '}'"},
        {"01", "1:2: expected the end of the document, found a number"},
        // A NUL ends the library's reading as the end would: looked for first.
        {std::string("{\"games\": []}\0 not json", 23),
         "1:14: expected JSON text, found a NUL byte"},
        {std::string("[\"a\0b\"]", 7), "1:4: expected JSON text, found a NUL byte"},
    };
    for (const Case& c : cases) {
        StrictJson read = readStrictJson(c.text, 32);
        EXPECT_EQ(read.fault, JsonFault::Syntax) << c.text;
        EXPECT_EQ(placed(read), c.error) << c.text;
        EXPECT_TRUE(read.value.is_null()) << c.text;
    }
}

TEST(StrictJson, AKeyGivenTwiceInAnyObjectIsRefusedWithBothPlaces) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {R"({"slot":0,"slot":1})",
         "1:11: /slot: a key given twice in one object (the first at 1:2)"},
        {"{\"games\": [{\"slot\": 0},\n {\"slot\": 1, \"pilots\": [{\"row\": 6, \"row\": 7}]}]}",
         "2:36: /games/1/pilots/0/row: a key given twice in one object (the first at 2:26)"},
        {R"({"a/b~": {"x": 1, "y": 2, "x": 3}})",
         "1:27: /a~1b~0/x: a key given twice in one object (the first at 1:11)"},
        {R"({"\u001b[2J": 1, "\u001b[2J": 2})",
         "1:18: /\\033[2J: a key given twice in one object (the first at 1:2)"},
    };
    for (const Case& c : cases) {
        StrictJson read = readStrictJson(c.text, 32);
        EXPECT_EQ(read.fault, JsonFault::Duplicate) << c.text;
        EXPECT_EQ(placed(read), c.error) << c.text;
    }
    // The same key in two objects is no fault.
    EXPECT_EQ(readStrictJson(R"([{"slot": 0}, {"slot": 0, "x": {"slot": 1}}])", 32).fault,
              JsonFault::None);
}

TEST(StrictJson, NestingIsBoundedAtTheContainerThatGoesTooDeep) {
    EXPECT_EQ(readStrictJson("[[[[1]]]]", 4).fault, JsonFault::None);
    EXPECT_EQ(readStrictJson(R"({"a": {"b": [{}]}})", 4).fault, JsonFault::None);
    StrictJson deep = readStrictJson("[[[[[1]]]]]", 4);
    EXPECT_EQ(deep.fault, JsonFault::TooDeep);
    EXPECT_EQ(placed(deep), "1:5: nests more than 4 levels deep");
    // Far deeper than the bound: refused as it is read, without a stack
    // that grows with the depth.
    StrictJson deeper = readStrictJson(std::string(1000000, '[') + std::string(1000000, ']'), 32);
    EXPECT_EQ(deeper.fault, JsonFault::TooDeep);
    EXPECT_EQ(deeper.place.column, 33u);
}

TEST(StrictJson, AgreesWithTheLibraryOnMutatedDocuments) {
    // Seeded, so a failure repeats: documents cut, with bytes replaced,
    // inserted or doubled. The strict reader takes a document only when the
    // library does and it has no NUL, refuses one the library takes only
    // for a key given twice; what it takes is what the library reads; a
    // refusal's place lies within the text.
    const std::string seeds[] = {
        R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}], "name": "A\u00e9\n"}]})",
        R"([1, -2.5e3, true, false, null, {"a": {"b": []}}, "\ud83d\ude00", 0])",
    };
    const std::string alphabet = "{}[]:,\"\\ \n0123456789-+.eEtrufalsn\x01\x1f\x7f\x80\xc3\xa9\xff";
    std::mt19937 random(20261225);
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[round % 2];
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
            const std::size_t at = random() % (text.size() + 1);
            const char byte = alphabet[random() % alphabet.size()];
            switch (random() % 4) {
                case 0:
                    text.resize(at);
                    break;
                case 1:
                    if (at < text.size()) text[at] = byte;
                    break;
                case 2:
                    text.insert(at, 1, byte);
                    break;
                default:
                    text.insert(at, text.substr(at, 8));
            }
        }
        const StrictJson read = readStrictJson(text, 32);
        const bool json =
            nlohmann::ordered_json::accept(text) && text.find('\0') == std::string::npos;
        // A key given twice may come before a syntax error: the first fault counts.
        if (json) {
            ASSERT_TRUE(read.fault == JsonFault::None || read.fault == JsonFault::Duplicate)
                << text;
        } else {
            ASSERT_TRUE(read.fault == JsonFault::Syntax || read.fault == JsonFault::Duplicate)
                << text;
        }
        if (read.fault == JsonFault::None) {
            ASSERT_EQ(read.value, nlohmann::ordered_json::parse(text)) << text;
        }
        if (read.fault == JsonFault::Syntax) {
            ASSERT_EQ(read.message.rfind("expected ", 0), 0u) << text;
        }
        const JsonPlace end = placeOf(text, text.size());
        ASSERT_TRUE(read.place.line < end.line ||
                    (read.place.line == end.line && read.place.column <= end.column))
            << text;
    }
}

}  // namespace
