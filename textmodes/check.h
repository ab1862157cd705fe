// --check: the values of a save that the screens cannot show as they are,
// or that the editor's edits would not make.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

// The kinds of finding, each with its code for the JSON reports: short
// lower-case words that scripts group findings by, never renamed once
// released (the manual lists them).
enum class FindingKind {
    NameWithoutNul,       // "name-without-nul"
    NameControlBytes,     // "name-control-bytes"
    OutsideTable,         // "outside-table"
    AceStatusUnlabelled,  // "ace-status-without-label"
    NavTypeUnlabelled,    // "nav-type-without-label"
    NavStatusUnlabelled,  // "nav-status-without-label"
    SeriesOutsidePlan,    // "series-outside-campaign"
    MissionOutsidePlan,   // "mission-outside-series"
    SeriesCount,          // "series-count-outside-list"
    OutsideEditBounds,    // "outside-edit-bounds"
    FileLength,           // "file-length": the file is not 6624 bytes long
};

const char* findingCode(FindingKind kind);

// One damaged value: the game, the field, the kind and what its value means.
struct Finding {
    int game;
    const SlotField* field;
    FindingKind kind;
    std::string meaning;
};

// Every damaged value of the occupied games. `shown` names the catalogue
// entries in the order the editor shows them; a value outside the bounds of
// its edits is reported in that order, after the others.
std::vector<Finding> checkFindings(const SaveImage& image,
                                   std::span<const CatalogueField* const> shown);

// The values --check accepts in a number field judged alone, whatever the
// rest of the game holds: its width, within its table, the bounds of its
// edits, the series list's size, the labelled navigation types (or the end
// marker) and statuses; for a series or a mission, the widest any campaign's
// plan allows. The import document's schema states them.
std::pair<int, int> acceptedRange(const CatalogueField& field);

// One line per finding: "game G FIELD: VALUE: what it means".
std::vector<std::string> findingLines(const SaveImage& image, const std::vector<Finding>& found);

// The lines of every finding.
std::vector<std::string> checkImage(const SaveImage& image,
                                    std::span<const CatalogueField* const> shown);

// A length as the reports give it: "6637", or "more than 1048576" for a
// file read to one byte past `longestRead`.
std::string lengthText(std::size_t length, std::size_t longestRead);

// What a save file of `length` bytes, read up to one byte past
// `longestRead`, is when that is not 6624: "long by 8 (a save file has
// 6624)", or empty, or short by N. Empty text for 6624.
std::string lengthMeaning(std::size_t length, std::size_t longestRead);

// Its line: "length: 6632 bytes: long by 8 (a save file has 6624)"; empty
// text for 6624.
std::string lengthFinding(std::size_t length, std::size_t longestRead);

// --check's lines for a file of `length` bytes, read up to one byte past
// `longestRead`, that holds `image`: its length finding first, then one
// line per finding.
std::vector<std::string> checkLines(const SaveImage& image, std::size_t length,
                                    std::size_t longestRead, const std::vector<Finding>& found);
