// What the text modes share: the document's format marker, the fields of
// the catalogue by record, and their values, labels and names as the
// documents and the reports write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

using Json = nlohmann::ordered_json;

inline constexpr const char* kFormat = "quelm-save";
inline constexpr int kVersion = 1;

// The export document's own keys, which its schema shares.
inline constexpr const char* kFormatKey = "format";
inline constexpr const char* kVersionKey = "version";
inline constexpr const char* kSourceKey = "source";  // the file read: its length and SHA-256
inline constexpr const char* kGamesKey = "games";
inline constexpr const char* kSlotKey = "slot";
inline constexpr const char* kEmptyKey = "empty";
inline constexpr const char* kPilotsKey = "pilots";
inline constexpr const char* kRowKey = "row";
inline constexpr const char* kNavPointsKey = "navPoints";
inline constexpr const char* kEntryKey = "entry";
inline constexpr const char* kSlotBytesKey = "bytes";

// `value` as JSON text (compact, or `indent` blanks per level), as every
// JSON the text modes print is written: UTF-8, with DEL and the C1 controls
// (U+0080 to U+009F), which JSON lets stand raw in a string, written as
// \u007f and \u0080 to \u009f, so that none reaches a terminal as a control.
std::string jsonText(const Json& value, int indent = -1);

// `count` bytes as lower-case hex digits, two per byte.
std::string hex(const std::uint8_t* bytes, std::size_t count);

// A text field as Unicode: its bytes up to the NUL (or the field's end) as
// code page 437 shows them.
std::string decodeText(SlotView slot, TextField field);

// The text the game's tables give the value of `f`, without the padding that
// keeps the screens' columns; nothing where the screens show none (a
// navigation status without a label, or of the entry that ends the table).
std::optional<std::string> labelTextOf(SlotView slot, const SlotField& f);

// What a label depends on beside the value: the slot's campaign for an ace
// status, the entry's running navigation number for a navigation type, the
// entry's type for its outcome; 0 for the other tables.
int labelContext(SlotView slot, const SlotField& f);

// The label of `value` in `table` under `context` (labelContext's), as
// labelTextOf gives it: a value's label is this of its value and context
// alone, so that one made once can be kept.
std::optional<std::string> labelText(FieldTable table, int value, int context);

// The same as JSON: the text, or null.
Json labelOf(SlotView slot, const SlotField& f);

// The document keys of a field's label (or labels) and of a text's bytes.
std::string labelKey(const CatalogueField& field);
std::string bytesKey(const CatalogueField& field);

// The catalogue fields of one record, in offset order.
const std::vector<const CatalogueField*>& fieldsOf(Record record);

// The slot field of `field` in record `index`, element `element`.
const SlotField& slotField(const CatalogueField& field, int index, int element);

// "int8", "uint8", "int16" or "text".
std::string typeName(FieldType type);

// The range of a table-indexed field; nothing for the others.
std::optional<std::pair<int, int>> tableRange(FieldTable table);

// "/games/G", the place of a game in the export document.
std::string gamePointer(int game);

// The place of `f` in the export document: its key, in its roster row or
// navigation entry, and its element; `key` in place of the field's name
// (for a text's bytes).
std::string pointerOf(int game, const SlotField& f, const std::string& key);

// The same under the field's own name.
std::string pointerOf(int game, const SlotField& f);

// "game G NAME".
std::string fieldTitle(int game, const std::string& name);

// A value as the reports write it: a number, or a text as a JSON string.
std::string describeValue(SlotView slot, const SlotField& f);
