#include "textmodes/field_values.h"

#include <cstdio>

#include "platform/cp437.h"
#include "savedata/game_tables.h"
#include "savedata/value_labels.h"
#include "textmodes/json_writer.h"

std::string jsonText(const Json& value, int indent) {
    const std::string dumped = value.dump(indent);
    std::string out;
    out.reserve(dumped.size());
    // Outside its strings JSON text is ASCII, so these bytes are always in
    // one; the dump is valid UTF-8, so C2 and then 80-9F is U+0080 to U+009F.
    for (char c : dumped) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x7F ||
            (byte >= 0x80 && byte <= 0x9F && !out.empty() && out.back() == '\xC2')) {
            if (byte != 0x7F) out.pop_back();
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    std::string out(2 * count, '\0');
    hexDigits(out.data(), bytes, count);
    return out;
}

std::string decodeText(SlotView slot, TextField field) {
    std::string out;
    for (char c : slot.text(field)) appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

namespace {

// A label as the screens write it, without the padding that keeps its
// columns: trailing blanks dropped, runs of blanks made one.
std::string plainLabel(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The running navigation number of entry `entry`: the type-0 entries up to
// and including it, as the last-mission view counts them.
int navNumberOf(SlotView slot, int entry) {
    int number = 0;
    for (int n = 0; n <= entry; ++n)
        if (slot.get(Nav::of(n, Nav::type)) == 0) ++number;
    return number;
}

}  // namespace

int labelContext(SlotView slot, const SlotField& f) {
    switch (f.field->table) {
        case FieldTable::AceStatus:
            return slot.get(Slot::campaign);
        case FieldTable::NavType:
            return navNumberOf(slot, f.record);
        case FieldTable::NavStatus:
            return slot.get(Nav::of(f.record, Nav::type));
        default:
            return 0;
    }
}

std::optional<std::string> labelText(FieldTable table, int value, int context) {
    switch (table) {
        case FieldTable::None:
            break;
        case FieldTable::Campaign:
            return campaignLabel(value);
        case FieldTable::Rank:
            return plainLabel(rankLabel(value));
        case FieldTable::Ship:
            return shipLabel(value);
        case FieldTable::AceStatus:
            return plainLabel(aceStatusText(context, value));
        case FieldTable::NavType:
            if (value == Nav::kEndMark) return "end of table";
            return plainLabel(navTypeText(value, context));
        case FieldTable::NavStatus: {
            if (context == Nav::kEndMark) return std::nullopt;
            const char* text = navStatusText(context, value);
            if (text == nullptr) return std::nullopt;
            return plainLabel(text);
        }
    }
    return std::nullopt;
}

std::optional<std::string> labelTextOf(SlotView slot, const SlotField& f) {
    return labelText(f.field->table, slot.get(f.number()), labelContext(slot, f));
}

Json labelOf(SlotView slot, const SlotField& f) {
    std::optional<std::string> text = labelTextOf(slot, f);
    return text ? Json(std::move(*text)) : Json(nullptr);
}

std::string labelKey(const CatalogueField& field) {
    return std::string(field.name) + (field.count > 1 ? "Labels" : "Label");
}

std::string bytesKey(const CatalogueField& field) {
    return std::string(field.name) + "Bytes";
}

const std::vector<const CatalogueField*>& fieldsOf(Record record) {
    // Made once each: the import looks a record's fields up for every key.
    auto of = [](Record wanted) {
        std::vector<const CatalogueField*> fields;
        for (const CatalogueField& field : FieldCatalogue)
            if (field.record == wanted) fields.push_back(&field);
        return fields;
    };
    static const std::vector<const CatalogueField*> lists[3] = {of(Record::Slot), of(Record::Pilot),
                                                                of(Record::Nav)};
    return lists[static_cast<int>(record)];
}

const SlotField& slotField(const CatalogueField& field, int index, int element) {
    // Found by its place in the slot, as numberIn finds a number's (a
    // text's is looked for as a byte's of the same place).
    const FieldType type = field.type == FieldType::Text ? FieldType::Uint8 : field.type;
    CatalogueField place = field;
    place.type = type;
    const SlotField* found = fieldAt(numberIn(place, index, element).offset);
    return found != nullptr ? *found : slotFields().front();  // every field has its values
}

std::string typeName(FieldType type) {
    switch (type) {
        case FieldType::Int8:
            return "int8";
        case FieldType::Uint8:
            return "uint8";
        case FieldType::Int16:
            return "int16";
        case FieldType::Text:
            return "text";
    }
    return "";
}

// The range of a table-indexed field; nothing for the others.
std::optional<std::pair<int, int>> tableRange(FieldTable table) {
    switch (table) {
        case FieldTable::Campaign:
            return std::pair{0, kCampaigns - 1};
        case FieldTable::Rank:
            return std::pair{0, kRanks - 1};
        case FieldTable::Ship:
            return std::pair{0, kShips - 1};
        default:
            return std::nullopt;
    }
}

std::string gamePointer(int game) {
    return "/games/" + std::to_string(game);
}

std::string pointerOf(int game, const SlotField& f, const std::string& key) {
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict)
    // about a literal joined before a temporary string.
    std::string pointer = gamePointer(game);
    if (f.field->record == Record::Pilot)
        pointer.append("/pilots/").append(std::to_string(f.record));
    if (f.field->record == Record::Nav)
        pointer.append("/navPoints/").append(std::to_string(f.record));
    pointer.append("/").append(key);
    if (f.field->count > 1) pointer.append("/").append(std::to_string(f.element));
    return pointer;
}

std::string pointerOf(int game, const SlotField& f) {
    return pointerOf(game, f, f.field->name);
}

std::string fieldTitle(int game, const std::string& name) {
    return "game " + std::to_string(game) + " " + name;
}

std::string describeValue(SlotView slot, const SlotField& f) {
    if (!f.isText()) return std::to_string(slot.get(f.number()));
    return jsonText(Json(decodeText(slot, f.text())));
}
