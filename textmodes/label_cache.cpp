#include "textmodes/label_cache.h"

#include <cstring>
#include <optional>

#include "textmodes/field_values.h"
#include "textmodes/json_writer.h"

namespace {

// Every field is at most 16 bits wide, so a value and a context both lie in
// [-32768, 65535]: 17 bits each, with the table above them, make a key that
// no other label shares.
constexpr int kLowest = -32768;
constexpr int kHighest = 65535;

bool keyable(int n) {
    return n >= kLowest && n <= kHighest;
}

std::uint64_t keyOf(FieldTable table, int value, int context) {
    return static_cast<std::uint64_t>(table) << 40 |
           static_cast<std::uint64_t>(context - kLowest) << 20 |
           static_cast<std::uint64_t>(value - kLowest);
}

}  // namespace

LabelCache::LabelCache() : entries_(std::make_unique<std::array<Entry, kEntries>>()) {}

std::string_view LabelCache::json(SlotView slot, const SlotField& f) {
    const FieldTable table = f.field->table;
    const int value = slot.get(f.number());
    const int context = labelContext(slot, f);
    const bool kept = keyable(value) && keyable(context);
    const std::uint64_t key = kept ? keyOf(table, value, context) : kNone;
    // The top bits of a Fibonacci hash: keys that differ in their low bits
    // alone (one value after another) fall on entries far apart.
    Entry& entry = (*entries_)[(key * 0x9E3779B97F4A7C15u) >> (64 - kEntryBits)];
    if (kept && entry.key == key) return {entry.text, entry.size};

    made_.clear();
    {
        JsonWriter json(made_, false);
        if (std::optional<std::string> label = labelText(table, value, context))
            json.text(*label);
        else
            json.null();
    }
    if (kept && made_.size() <= kLongest) {
        entry.key = key;
        entry.size = static_cast<std::uint8_t>(made_.size());
        std::memcpy(entry.text, made_.data(), made_.size());
    }
    return made_;
}
