#include "driver/word_match.h"

#include <algorithm>

namespace {

// Optimal string alignment distance: the Levenshtein distance with a swap
// of two neighbours counted as one edit, as most typing slips are.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The dashes or slash that introduce a name ("--", "-", "/").
std::size_t leadOf(std::string_view name) {
    return std::min(name.find_first_not_of("-/"), name.size());
}

}  // namespace

WordMatch matchWord(std::string_view word, std::span<const std::string> names) {
    WordMatch match;
    for (const std::string& name : names)
        if (word == name) {
            match.name = name;
            return match;
        }
    if (word.size() <= leadOf(word)) return match;
    for (const std::string& name : names)
        if (name.size() > word.size() && name.compare(0, word.size(), word) == 0)
            match.candidates.push_back(name);
    if (match.candidates.size() == 1) {
        match.name = match.candidates.front();
        match.candidates.clear();
    }
    return match;
}

std::vector<std::string> closeWords(std::string_view word, std::span<const std::string> names) {
    constexpr std::size_t kFarthest = 2;
    std::vector<std::string> nearest;
    std::size_t best = kFarthest;
    for (const std::string& name : names) {
        if (word == name) return {};
        const std::size_t distance = editDistance(word, name);
        // Two edits make a short name of anything ("/HOME" is two from
        // "/HELP"): an edit may touch less than half of the name.
        const std::size_t body = name.size() - leadOf(name);
        if (distance > best || 2 * distance >= body) continue;
        if (distance < best) nearest.clear();
        best = distance;
        nearest.push_back(name);
    }
    return nearest;
}

std::string wordList(std::span<const std::string> names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += "'" + names[i] + "'";
    }
    return text;
}
