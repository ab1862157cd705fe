#include "textmodes/field_values.h"

#include <cstdio>

#include "platform/cp437.h"
#include "savedata/game_tables.h"
#include "savedata/value_labels.h"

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
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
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

Json labelOf(SlotView slot, const SlotField& f) {
    int value = slot.get(f.number());
    switch (f.field->table) {
        case FieldTable::None:
            break;
        case FieldTable::Campaign:
            return campaignLabel(value);
        case FieldTable::Rank:
            return plainLabel(rankLabel(value));
        case FieldTable::Ship:
            return shipLabel(value);
        case FieldTable::AceStatus:
            return plainLabel(aceStatusText(slot.get(Slot::campaign), value));
        case FieldTable::NavType:
            if (value == Nav::kEndMark) return "end of table";
            return plainLabel(navTypeText(value, navNumberOf(slot, f.record)));
        case FieldTable::NavStatus: {
            int type = slot.get(Nav::of(f.record, Nav::type));
            if (type == Nav::kEndMark) return nullptr;
            const char* text = navStatusText(type, value);
            return text ? Json(plainLabel(text)) : Json(nullptr);
        }
    }
    return nullptr;
}

std::string labelKey(const CatalogueField& field) {
    return std::string(field.name) + (field.count > 1 ? "Labels" : "Label");
}

std::string bytesKey(const CatalogueField& field) {
    return std::string(field.name) + "Bytes";
}

// The catalogue fields of one record, in offset order.
std::vector<const CatalogueField*> fieldsOf(Record record) {
    std::vector<const CatalogueField*> fields;
    for (const CatalogueField& field : FieldCatalogue)
        if (field.record == record) fields.push_back(&field);
    return fields;
}

// The slot field of `field` in record `index`, element `element`.
const SlotField& slotField(const CatalogueField& field, int index, int element) {
    for (const SlotField& f : slotFields())
        if (f.field == &field && f.record == index && f.element == element) return f;
    return slotFields().front();  // not reached: every catalogue field has its values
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

std::string fieldTitle(int game, const std::string& name) {
    return "game " + std::to_string(game) + " " + name;
}

std::string describeValue(SlotView slot, const SlotField& f) {
    if (!f.isText()) return std::to_string(slot.get(f.number()));
    return jsonText(Json(decodeText(slot, f.text())));
}
