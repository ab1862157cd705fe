// --history: one line per generation of a save file's history, newest
// first, as text or as JSON, each with the games in which the generation
// differs from the file as it is now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "savedata/save_image.h"

// The games (0-7) whose 828 bytes differ between the two images.
std::vector<int> gamesDiffering(const SaveImage& a, const SaveImage& b);

// The time of a row in the plain form, "YYYY-MM-DD HH:MM:SS" in local time,
// and in RFC 3339, UTC ("YYYY-MM-DDTHH:MM:SSZ").
std::string localTimeText(std::int64_t time);
std::string utcTimeText(std::int64_t time);

// The maker as the plain form shows it: "editor", "editor, merged",
// "import", "restore" or "unsaved".
std::string makerText(const Generation& generation);

// "  3  2026-05-01 14:02:11  editor            6624 bytes  games differing: 0, 3":
// the number, the time, the maker, the length and the games that differ
// from the file now ("none"); "not compared" when either could not be read
// (`games` empty).
std::string historyLine(const Generation& generation, const std::optional<std::vector<int>>& games);

// {"number", "time", "madeBy", "merged", "length", "sha256",
// "gamesDiffering"}: the same on one line of JSON, the games null when not
// compared.
std::string historyJsonLine(const Generation& generation,
                            const std::optional<std::vector<int>>& games);
