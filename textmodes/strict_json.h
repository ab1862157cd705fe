// Reading a JSON document strictly, in time linear in its size: one value
// and nothing after it, no NUL byte, no key twice in one object, nesting
// bounded. The first fault ends the reading and is reported with its line
// and column, in the program's own words.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// A place in a document: line and column from 1, the column in bytes.
struct JsonPlace {
    std::size_t line = 1;
    std::size_t column = 1;
};

// The place of byte `offset` of `text` (the end of the text is a place too).
JsonPlace placeOf(std::string_view text, std::size_t offset);

// A key as a step of a JSON Pointer: "/" and the key with "~" and "/"
// escaped, as the reader and the import's errors name a place.
std::string pointerStep(const std::string& key);

enum class JsonFault {
    None,
    // Not JSON, or more than one value: the message is "expected ..." and
    // the place is where that was expected.
    Syntax,
    // Valid JSON that a document may not be: a key given twice in one object
    // (the message names the object by JSON Pointer and both places), or
    // deeper than the nesting allowed.
    Duplicate,
    TooDeep,
};

struct StrictJson {
    nlohmann::ordered_json value;  // the document; null after a fault
    JsonFault fault = JsonFault::None;
    JsonPlace place;      // where the fault is
    std::string message;  // what it is; outside text in it is escaped
};

// Reads `text` as one JSON document, whose arrays and objects nest at most
// `maxDepth` levels. Keys are compared as the strings they decode to. A
// number that denotes an integer, whatever its form (30.0, 3e1, -0), is read
// as that integer, its digits taken exactly; any other stays a double.
StrictJson readStrictJson(std::string_view text, int maxDepth);
