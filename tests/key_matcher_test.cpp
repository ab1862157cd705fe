// The key sequences matched as their bytes come: the terminal's entry first,
// every form of the fixed table beside it, the shortest whole sequence first.
#include "terminal/key_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = KeyMatcher::Match::Kind;

constexpr DosKey kUp{0x48, true};
constexpr DosKey kShiftF3{0x56, true};

// What the bytes not read yet start with.
struct Case {
    const char* label;
    std::string pending;
    Kind kind;
    std::size_t length;
    std::optional<DosKey> dos;
};

void expectMatches(const KeyMatcher& keys, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const KeyMatcher::Match match = keys.match(c.pending);
        EXPECT_EQ(match.kind, c.kind) << c.label;
        EXPECT_EQ(match.length, c.length) << c.label;
        EXPECT_EQ(match.dos, c.dos) << c.label;
    }
}

TEST(KeyMatcher, TheFixedFormsWithoutAnEntry) {
    const KeyMatcher keys;
    expectMatches(keys,
                  {
                      {"Up", "\x1b[A", Kind::key, 3, kUp},
                      {"Up in application mode, a key behind it", "\x1bOA1", Kind::key, 3, kUp},
                      {"F12 and more", "\x1b[24~\x1b[A", Kind::key, 5, DosKey{0x86, true}},
                      {"ESC alone so far", "\x1b", Kind::partial, 0, std::nullopt},
                      {"the start of Home", "\x1b[1", Kind::partial, 0, std::nullopt},
                      {"the start of Shift+F6", "\x1b[17;2", Kind::partial, 0, std::nullopt},
                      {"Ctrl+Up: no key of the table", "\x1b[1;5A", Kind::none, 0, std::nullopt},
                      {"Alt+a",
                       "\x1b"
                       "a",
                       Kind::none, 0, std::nullopt},
                      {"a character", "a", Kind::none, 0, std::nullopt},
                  });
    EXPECT_TRUE(keys.mayStart(0x1B));
    EXPECT_FALSE(keys.mayStart('a'));
    EXPECT_FALSE(keys.mayStart(0x7F));
}

TEST(KeyMatcher, TheEntrysKeysStandWhereTheyMeetTheTable) {
    const std::vector<KnownKey> entry = {
        // The Linux console's kf13: Shift+F3, not the table's meaning.
        {"\x1b[25~", kShiftF3},
        // A key of the entry the editor has no DOS key for.
        {"\x1b[1;5A", std::nullopt},
        // Backspace as the entry's one byte.
        {"\x7f", DosKey{0x08, false}},
        // A key that the table's Up starts: Up alone is no key here.
        {"\x1b[Az", DosKey{'z', false}},
        // The same bytes twice: the first counts.
        {"\x1b[99~", DosKey{'1', false}},
        {"\x1b[99~", DosKey{'2', false}},
    };
    const KeyMatcher keys(entry);
    expectMatches(
        keys,
        {
            {"the entry's kf13", "\x1b[25~", Kind::key, 5, kShiftF3},
            {"a key without a DOS key is still one key", "\x1b[1;5A7", Kind::key, 6, std::nullopt},
            {"Backspace", "\x7f", Kind::key, 1, DosKey{0x08, false}},
            {"the table's Up is the start of the entry's key", "\x1b[A", Kind::partial, 0,
             std::nullopt},
            {"the entry's longer key", "\x1b[Az", Kind::key, 4, DosKey{'z', false}},
            {"then not that key", "\x1b[Ay", Kind::none, 0, std::nullopt},
            {"the first of two", "\x1b[99~", Kind::key, 5, DosKey{'1', false}},
            {"the table beside the entry", "\x1b[B", Kind::key, 3, DosKey{0x50, true}},
        });
    EXPECT_TRUE(keys.mayStart(0x7F));
}

}  // namespace
