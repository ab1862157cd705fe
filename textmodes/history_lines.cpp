/*
 * Builds the rows of a save's history as text or as JSON, and finds which games differ between two
 * images. The two row makers take that list ready made and compare nothing themselves. An absent
 * list and an empty one stay distinct right into the printed row. Both forms of the time share one
 * strftime helper, which is handed the local or the UTC breakdown.
 */
#include "textmodes/history_lines.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "textmodes/field_values.h"

namespace {

// `format` for strftime, of the time as broken down by `breakDown`
// (std::localtime or std::gmtime; the program has one thread).
std::string timeText(std::int64_t time, const char* format,
                     std::tm* (*breakDown)(const std::time_t*)) {
    const std::time_t at = static_cast<std::time_t>(time);
    // The result points to storage the C library may reuse on its next call, so it is formatted
    // into a string before another time is converted.
    const std::tm* parts = breakDown(&at);
    // Null comes back for a time whose year cannot be represented.
    if (parts == nullptr) return "?";
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, format, parts);
    return std::string(text, length);
}

}  // namespace

std::vector<int> gamesDiffering(const SaveImage& a, const SaveImage& b) {
    std::vector<int> games;
    for (int game = 0; game < kSlotCount; ++game) {
        // With 828 bytes to a slot, game 3 covers bytes 2484 to 3311.
        const auto from = static_cast<std::ptrdiff_t>(kSlotSize * static_cast<std::size_t>(game));
        if (!std::equal(a.bytes.begin() + from, a.bytes.begin() + from + kSlotSize,
                        b.bytes.begin() + from))
            games.push_back(game);
    }
    return games;
}

std::string localTimeText(std::int64_t time) {
    return timeText(time, "%Y-%m-%d %H:%M:%S",
                    [](const std::time_t* at) { return std::localtime(at); });
}

std::string utcTimeText(std::int64_t time) {
    return timeText(time, "%Y-%m-%dT%H:%M:%SZ",
                    [](const std::time_t* at) { return std::gmtime(at); });
}

std::string makerText(const Generation& generation) {
    std::string text = madeByName(generation.madeBy);
    if (generation.merged) text += ", merged";
    return text;
}

std::string historyLine(const Generation& generation,
                        const std::optional<std::vector<int>>& games) {
    std::string compared = "not compared";
    if (games) {
        compared = games->empty() ? "none" : "";
        for (std::size_t i = 0; i < games->size(); ++i)
            compared += (i > 0 ? ", " : "") + std::to_string((*games)[i]);
    }
    char line[160];
    // The list of games is appended afterwards, so the size of this buffer cannot cut it short.
    std::snprintf(
        line, sizeof line, "%3d  %s  %-15s %9zu bytes  games differing: ", generation.number,
        localTimeText(generation.time).c_str(), makerText(generation).c_str(), generation.length);
    return line + compared;
}

std::string historyJsonLine(const Generation& generation,
                            const std::optional<std::vector<int>>& games) {
    Json line;
    line["number"] = generation.number;
    line["time"] = utcTimeText(generation.time);
    line["madeBy"] = madeByName(generation.madeBy);
    line["merged"] = generation.merged;
    line["length"] = generation.length;
    line["sha256"] = generation.sha256;
    // Null says that no comparison was made; an empty array says that no game differs.
    line["gamesDiffering"] = games ? Json(*games) : Json(nullptr);
    return line.dump();
}
