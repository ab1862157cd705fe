/*
 * Judges the values of a save's occupied games against the lookup tables, the campaign plan and
 * the bounds of the edits, and words the results as text. checkFindings passes each occupied slot
 * to checkSlot, which appends its findings to one shared list; findingLines then reads the damaged
 * values from the image again to print them. The length functions word the file's size separately,
 * and checkLines puts that line ahead of the findings. acceptedRange gives the same limits as a
 * range for one field alone, so a limit changed in checkSlot has to be changed there too.
 */
#include "textmodes/check.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "savedata/game_tables.h"
#include "savedata/value_labels.h"
#include "textmodes/field_values.h"

namespace {

// In the order of FindingKind.
constexpr const char* kFindingCodes[] = {
    "name-without-nul",
    "name-control-bytes",
    "outside-table",
    "ace-status-without-label",
    "nav-type-without-label",
    "nav-status-without-label",
    "series-outside-campaign",
    "mission-outside-series",
    "series-count-outside-list",
    "outside-edit-bounds",
    "file-length",
};
// FileLength has to stay the last kind for this to count them. It catches a code that was not
// added or removed with its kind, but not two codes in the wrong order.
static_assert(std::size(kFindingCodes) == static_cast<std::size_t>(FindingKind::FileLength) + 1);

// The ace statuses with a label, as a list: "1, 9, 10".
std::string labelledAceStatuses() {
    std::string list;
    for (const AceLabel& label : kAceLabels)
        list += (list.empty() ? "" : ", ") + std::to_string(label.value);
    return list;
}

// Appends one slot's findings in three passes: every field in slot order, then the series, mission
// and series count, then the bounds of the edits. A name can get two findings in the first pass, a
// number at most one, because its tests form a single else-if chain.
void checkSlot(SlotView slot, int game, std::span<const CatalogueField* const> shown,
               std::vector<Finding>& out) {
    auto report = [&](const SlotField& f, FindingKind kind, const std::string& meaning) {
        out.push_back({game, &f, kind, meaning});
    };
    const int campaign = slot.get(Slot::campaign);
    const int series = slot.get(Slot::series);
    // Starting at kNavPoints means that no end mark was found and every entry counts. The loop
    // stops at the first mark: with one in entry 3, entries 0 to 2 are judged, while entry 3 and
    // all after it are skipped, so leftovers there raise no findings.
    int endEntry = kNavPoints;  // entries from here on are not read
    for (int entry = 0; entry < kNavPoints && endEntry == kNavPoints; ++entry)
        if (slot.get(Nav::of(entry, Nav::type)) == Nav::kEndMark) endEntry = entry;

    for (const SlotField& f : slotFields()) {
        if (f.field->record == Record::Nav && f.record >= endEntry) continue;
        if (f.isText()) {
            std::string_view text = slot.text(f.text());
            // A text as long as its field has no room left for a terminator. The name still goes
            // on to the control byte test below.
            if (text.size() == f.field->size)
                report(f, FindingKind::NameWithoutNul,
                       "no NUL within its " + std::to_string(f.field->size) +
                           " bytes; the screens show it cut at the field's end");
            // Collects the bytes as two-digit hex with spaces between, so a tab and a DEL give "09
            // 7f". The bytes are compared unsigned, since a signed char would put those from 0x80
            // up below 0x20 and report them as well.
            std::string controls;
            for (char c : text) {
                auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    char code[4];
                    std::snprintf(code, sizeof code, "%02x", byte);
                    controls += controls.empty() ? code : std::string(" ") + code;
                }
            }
            if (!controls.empty())
                report(f, FindingKind::NameControlBytes,
                       "control bytes (" + controls +
                           ") in a name; the screens show them as blanks or symbols");
            continue;
        }
        const int value = slot.get(f.number());
        // Both ends of the range belong to the table. A field without a range, or with a value
        // inside it, falls through to the label tests.
        if (auto table = tableRange(f.field->table);
            table && (value < table->first || value > table->second)) {
            report(f, FindingKind::OutsideTable,
                   "outside its table (" + std::to_string(table->first) + " to " +
                       std::to_string(table->second) + "); the screens show " +
                       labelOf(slot, f).get<std::string>());
        } else if (f.field->table == FieldTable::AceStatus && campaign != kCrusadeCampaign &&
                   aceStatusLabel(campaign, value) == nullptr) {
            report(f, FindingKind::AceStatusUnlabelled,
                   "an ace status without a label (" + labelledAceStatuses() + "); shown as Code");
        } else if (f.field->table == FieldTable::NavType &&
                   (value < 0 || value > kLastLabelledNavType)) {
            // The end mark is not reported here, because its entry was already skipped above.
            report(f, FindingKind::NavTypeUnlabelled,
                   "a navigation entry type without a label (0 to " +
                       std::to_string(kLastLabelledNavType) + "); shown as Code");
        } else if (f.field->table == FieldTable::NavStatus && value > kLastLabelledNavStatus) {
            report(f, FindingKind::NavStatusUnlabelled,
                   "a navigation status without a label (0 to " +
                       std::to_string(kLastLabelledNavStatus) + "); shown as nothing");
        }
    }

    // The place in the campaign, judged by the campaign's plan.
    const SlotField& seriesField = *fieldAt(Slot::series.offset);
    const SlotField& missionField = *fieldAt(Slot::mission.offset);
    // A series outside the plan has no mission count to compare with, so its mission is left
    // unjudged.
    if (campaignInTable(campaign) && !seriesInPlan(campaign, series)) {
        report(seriesField, FindingKind::SeriesOutsidePlan,
               "not a series of campaign " + std::to_string(campaign) + " (1 to " +
                   std::to_string(seriesInCampaign(campaign)) + ")");
    } else if (seriesInPlan(campaign, series)) {
        // Missions are stored from 0 but shown from 1: with 4 missions, 0 to 3 are valid and
        // appear as 1 to 4.
        const int missions = missionsInSeries(campaign, series);
        const int mission = slot.get(Slot::mission);
        if (mission < 0 || mission >= missions)
            report(missionField, FindingKind::MissionOutsidePlan,
                   "not a mission of series " + std::to_string(series) + " (0 to " +
                       std::to_string(missions - 1) + ", shown as 1 to " +
                       std::to_string(missions) + ")");
    }
    const int count = slot.get(Slot::seriesCount);
    const std::string list = std::to_string(kSeriesListSize);
    // A count equal to the list's size is a full list and passes.
    if (count < 0 || count > kSeriesListSize)
        report(*fieldAt(Slot::seriesCount.offset), FindingKind::SeriesCount,
               count < 0 ? "below 0; read as an empty series list (0 to " + list + ")"
                         : "more than the " + list + " entries of seriesList (0 to " + list + ")");

    // The counts that the edits keep within fixed bounds, in the order the
    // editor shows them. A table index is judged by its table above (rank 5
    // is shown though no edit makes it).
    for (const CatalogueField* field : shown) {
        if (field->edit != EditRule::Step || field->table != FieldTable::None) continue;
        // Pilot fields are judged in every roster row, and arrays element by element, so the
        // findings come out by field, then row, then element.
        const int records = field->record == Record::Pilot ? kRosterRows : 1;
        for (int index = 0; index < records; ++index)
            for (int element = 0; element < field->count; ++element) {
                const SlotField& f = slotField(*field, index, element);
                const int value = slot.get(f.number());
                if (value < field->lower || value > field->upper)
                    report(f, FindingKind::OutsideEditBounds,
                           "outside the bounds of its edits (" + std::to_string(field->lower) +
                               " to " + std::to_string(field->upper) + ")");
            }
    }
}

}  // namespace

std::vector<Finding> checkFindings(const SaveImage& image,
                                   std::span<const CatalogueField* const> shown) {
    std::vector<Finding> out;
    // Empty slots are passed over, whatever bytes they hold, and the findings stay grouped by game
    // in ascending order.
    for (int game = 0; game < kSlotCount; ++game)
        if (!image.slot(game).isEmpty()) checkSlot(image.slot(game), game, shown, out);
    return out;
}

std::pair<int, int> acceptedRange(const CatalogueField& field) {
    const SlotField& f = slotField(field, 0, 0);
    std::pair<int, int> range{f.min(), f.max()};
    // Only ever narrows the range, so the order of the rules below does not matter: 0 to 255
    // within 1 to 12 gives 1 to 12, and within -5 to 12 gives 0 to 12.
    auto within = [&](int low, int high) {
        range = {std::max(range.first, low), std::min(range.second, high)};
    };
    if (auto table = tableRange(field.table)) within(table->first, table->second);
    if (field.edit == EditRule::Step && field.table == FieldTable::None)
        within(field.lower, field.upper);
    if (field.edit == EditRule::Series || field.edit == EditRule::Mission) {
        // The campaign is not known here, so the largest counts win: campaigns of 3 and 5 series
        // accept a series from 1 to 5. checkSlot is stricter, as it knows the slot's campaign.
        int series = 0, missions = 0;
        for (int campaign = 0; campaign < kCampaigns; ++campaign) {
            series = std::max(series, seriesInCampaign(campaign));
            for (int s = 1; s <= seriesInCampaign(campaign); ++s)
                missions = std::max(missions, missionsInSeries(campaign, s));
        }
        if (field.edit == EditRule::Series) within(1, series);
        if (field.edit == EditRule::Mission) within(0, missions - 1);
    }
    // The record is compared too, so that a field with the same offset in another record is not
    // taken for the series count.
    if (field.offset == Slot::seriesCount.offset && field.record == Record::Slot)
        within(0, kSeriesListSize);
    // A type judged alone may be the one that ends the list, so the end mark is accepted.
    if (field.table == FieldTable::NavType) within(Nav::kEndMark, kLastLabelledNavType);
    if (field.table == FieldTable::NavStatus) within(0, kLastLabelledNavStatus);
    return range;
}

// The kind is used directly as an index, which is why the codes must keep the order of the enum.
const char* findingCode(FindingKind kind) {
    return kFindingCodes[static_cast<std::size_t>(kind)];
}

// Needs longestRead to be at least kImageSize, or the unsigned subtraction wraps. Past that limit
// the true length is unknown: with a limit of 1048576, a length of 1048577 gives "long by more
// than 1041952".
std::string lengthMeaning(std::size_t length, std::size_t longestRead) {
    if (length == kImageSize) return {};
    const std::string proper = " (a save file has " + std::to_string(kImageSize) + ")";
    if (length > longestRead)
        return "long by more than " + std::to_string(longestRead - kImageSize) + proper;
    // Tested before the short case, which would otherwise call an empty file "short by 6624".
    if (length == 0) return "empty" + proper;
    if (length < kImageSize) return "short by " + std::to_string(kImageSize - length) + proper;
    return "long by " + std::to_string(length - kImageSize) + proper;
}

std::string lengthText(std::size_t length, std::size_t longestRead) {
    return length > longestRead ? "more than " + std::to_string(longestRead)
                                : std::to_string(length);
}

std::string lengthFinding(std::size_t length, std::size_t longestRead) {
    if (length == kImageSize) return {};
    return "length: " + lengthText(length, longestRead) +
           " bytes: " + lengthMeaning(length, longestRead);
}

// The image must be the one the findings were made from: a finding holds its game and field but
// not the value, which is read here.
std::vector<std::string> findingLines(const SaveImage& image, const std::vector<Finding>& found) {
    std::vector<std::string> lines;
    for (const Finding& finding : found)
        lines.push_back(fieldTitle(finding.game, finding.field->name()) + ": " +
                        describeValue(image.slot(finding.game), *finding.field) + ": " +
                        finding.meaning);
    return lines;
}

std::vector<std::string> checkLines(const SaveImage& image, std::size_t length,
                                    std::size_t longestRead, const std::vector<Finding>& found) {
    std::vector<std::string> lines;
    // A file of the right length gives an empty text and no line, so an empty result means that
    // neither the length nor any value was reported.
    if (std::string line = lengthFinding(length, longestRead); !line.empty())
        lines.push_back(std::move(line));
    for (std::string& line : findingLines(image, found)) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> checkImage(const SaveImage& image,
                                    std::span<const CatalogueField* const> shown) {
    return findingLines(image, checkFindings(image, shown));
}
