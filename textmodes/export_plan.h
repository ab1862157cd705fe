// The export document as a plan made once from the field catalogue: the
// text that does not depend on the file (keys, punctuation, indentation, the
// games', rows' and entries' indexes), already joined and escaped, between
// the places of the values that are read from the image. Exporting a file
// is then copying the texts and writing the values, with no walk of the
// catalogue, no lookups and no writer state per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "savedata/field_catalogue.h"
#include "textmodes/json_writer.h"
#include "textmodes/source_record.h"

// What is written at a value's place.
enum class ExportRead : std::uint8_t {
    Number,    // the number of `type` at `offset`
    Text,      // the text of `size` bytes at `offset`, as code page 437 shows it
    Hex,       // the `size` bytes at `offset` as hex digits
    Label,     // the label of `field`, or null
    Empty,     // whether the slot is empty: true or false
    TableEnd,  // no value: where the navigation type at `offset` is the end
               // marker, the table ends after its entry and the plan goes on
               // at `next`
};

struct ExportStep {
    ExportRead read;
    FieldType type;          // Number, TableEnd
    std::uint8_t game;       // the slot read
    std::uint16_t offset;    // in the slot: Number, Text, Hex, TableEnd
    std::uint16_t size;      // Text, Hex
    const SlotField* field;  // Label
    std::uint32_t next;      // TableEnd: the step after the table
    std::uint32_t textAt;    // the text before the value, in ExportPlan::texts
    std::uint32_t textSize;
};

struct ExportPlan {
    // Bytes that may be read past the end of a text before a value: `texts`
    // ends with as many.
    static constexpr std::size_t kTextSlack = 32;

    bool pretty = false;
    std::vector<ExportStep> steps;
    std::string texts;  // the texts before the values, one after another
    std::string last;   // the text after the last value, to the document's end
};

// The plan of the document, pretty (two blanks per level) or compact, made
// once per run; it starts right after the head.
const ExportPlan& exportPlan(bool pretty);

// The document's head: it opens the document and writes the format, the
// version and the source record where there is one. The plan goes on from
// there.
void writeExportHead(JsonWriter& json, const std::optional<SourceRecord>& source);
