// Words of the command line matched against the names they may stand for:
// a long option shortened to a prefix, as getopt_long takes it, and the
// names that a mistyped word is close to, for a "did you mean" hint.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a word names among some names: the name it equals, else the one
// name it is a prefix of (at least one character after the name's leading
// dashes). A prefix of several names names none of them: `candidates` lists
// them, and the word is refused.
struct WordMatch {
    std::string name;                     // empty when the word names none
    std::vector<std::string> candidates;  // an ambiguous prefix: every name it begins
};
WordMatch matchWord(std::string_view word, std::span<const std::string> names);

// The names nearest to `word` by edit distance (a character inserted,
// removed or replaced, or two neighbours swapped, each counting 1), when
// that distance is 1 or 2 and less than half the name after its dashes;
// none otherwise, nor when the word is one of the names.
std::vector<std::string> closeWords(std::string_view word, std::span<const std::string> names);

// The names for a sentence, each quoted: "'--a'", "'--a' or '--b'",
// "'--a', '--b' or '--c'".
std::string wordList(std::span<const std::string> names);
