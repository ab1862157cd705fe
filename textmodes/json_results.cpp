/*
 * Builds the JSON objects that report findings, differences and read failures, each file or pair
 * as one line of text. The line builders fill a Json tree and hand it to jsonText() at the end,
 * and every file name goes through putFileName(), since a name need not be UTF-8. differenceJson()
 * makes the object of one difference, and diffJsonLine() calls it for each element of its list.
 * Values are read back from the images by field, so an image passed in must be the one its
 * findings or differences were taken from.
 */
#include "textmodes/json_results.h"

#include <algorithm>

#include "savedata/save_file.h"
#include "textmodes/field_values.h"
#include "textmodes/source_record.h"

namespace {

// The length of the valid UTF-8 sequence at `text[at]`, or 0.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    // Only the second byte has a range that depends on the lead; the bytes after it are tested
    // against 80 to BF alone.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms of ASCII, so they count as no lead, like the
    // continuation bytes 80 to BF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowed so that E0 80 80, a three-byte form of U+0000, is not taken.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        // F4 8F BF BF is U+10FFFF, the last code point; F4 90 would lie beyond it.
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid. This has to be known before the bytes
    // after the lead are read.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// A file's name under `key`: as it is when it is UTF-8; otherwise with
// U+FFFD for each byte that is not, and the name's bytes in hex under
// KEY + "Bytes", so that a script can still find the file.
void putFileName(Json& object, const std::string& key, const std::string& name) {
    std::string shown;
    bool valid = true;
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length = utf8Length(name, at);
        // Only one byte is skipped, so that a valid character right after a stray byte is still
        // found: the name 61 E9 62 gives "a", U+FFFD and "b", with "61e962" as its bytes.
        if (length == 0) {
            shown += "\xEF\xBF\xBD";
            valid = false;
            ++at;
        } else {
            shown.append(name, at, length);
            at += length;
        }
    }
    object[key] = shown;
    if (!valid)
        object[key + "Bytes"] =
            hex(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
}

// The entry that ends the navigation table of `slot` (the export goes up to
// and including it), or the last entry when none does.
int lastExportedEntry(SlotView slot) {
    // The first mark counts: with marks at entries 3 and 7 the answer is 3.
    for (int entry = 0; entry < kNavPoints; ++entry)
        if (slot.get(Nav::of(entry, Nav::type)) == Nav::kEndMark) return entry;
    return kNavPoints - 1;
}

Json valueOf(SlotView slot, const SlotField& f) {
    if (f.isText()) return decodeText(slot, f.text());
    return slot.get(f.number());
}

}  // namespace

Json differenceJson(const SaveImage& before, const SaveImage& after, const Difference& d) {
    SlotView a = before.slot(d.game), b = after.slot(d.game);
    Json entry;
    // Null for a byte that belongs to no field of the catalogue.
    const SlotField* f = d.field;
    // The later end of the two files counts. If `before` ends at entry 3 and `after` at entry 5, a
    // difference in entry 5 has its own pointer, and one in entry 6 falls back to the slot's
    // bytes.
    const bool inExport =
        f != nullptr && (f->field->record != Record::Nav ||
                         f->record <= std::max(lastExportedEntry(a), lastExportedEntry(b)));
    const std::size_t size = f != nullptr ? f->field->size : 1;
    auto bytesOf = [&](SlotView slot) { return hex(slot.bytes() + d.offset, size); };
    // Asked before `textBytes`, because a place outside the export has no key of its own, whatever
    // kind of difference it is.
    if (!inExport) {
        entry["pointer"] = gamePointer(d.game) + "/bytes";
        entry["offset"] = d.offset;
    } else if (d.textBytes) {
        entry["pointer"] = pointerOf(d.game, *f, bytesKey(*f->field));
    } else {
        entry["pointer"] = pointerOf(d.game, *f, f->field->name);
    }
    entry["game"] = d.game;
    entry["field"] = f != nullptr ? f->name() : "byte " + std::to_string(d.offset);
    // The values match what the pointer names: hex where it leads to bytes, the decoded value
    // otherwise. Two texts that differ only after their NUL would decode alike and show no
    // difference.
    if (f == nullptr || d.textBytes || !inExport) {
        entry["old"] = bytesOf(a);
        entry["new"] = bytesOf(b);
    } else {
        entry["old"] = valueOf(a, *f);
        entry["new"] = valueOf(b, *f);
        if (f->field->table != FieldTable::None) {
            entry["oldLabel"] = labelOf(a, *f);
            entry["newLabel"] = labelOf(b, *f);
        }
    }
    entry["message"] = differenceText(before, after, d);
    return entry;
}

std::string checkJsonLine(const std::string& file, std::size_t length, const SaveImage& image,
                          const std::vector<Finding>& findings) {
    Json line = Json::object();
    putFileName(line, "file", file);
    Json list = Json::array();
    // The image has the same size whatever the file's length was, so only `length` can show this
    // one.
    if (length != kImageSize)
        list.push_back({{"code", findingCode(FindingKind::FileLength)},
                        {"pointer", "/source/length"},
                        {"field", "length"},
                        {"value", length},
                        {"message", lengthMeaning(length, kLongestSaveFile)}});
    for (const Finding& finding : findings) {
        SlotView slot = image.slot(finding.game);
        // Read without a test: a Finding has to name a field, while the field of a Difference may
        // be null.
        const SlotField& f = *finding.field;
        Json entry;
        entry["code"] = findingCode(finding.kind);
        entry["pointer"] = pointerOf(finding.game, f, f.field->name);
        entry["game"] = finding.game;
        entry["field"] = f.name();
        entry["value"] = valueOf(slot, f);
        if (f.field->table != FieldTable::None) entry["label"] = labelOf(slot, f);
        entry["message"] = finding.meaning;
        list.push_back(entry);
    }
    line["findings"] = list;
    return jsonText(line);
}

std::string diffJsonLine(const std::string& oldFile, const std::string& newFile,
                         std::span<const std::uint8_t> oldBytes,
                         std::span<const std::uint8_t> newBytes, const SaveImage& before,
                         const SaveImage& after, const std::optional<FileDifference>& file,
                         const std::vector<Difference>& differences) {
    Json line = Json::object();
    putFileName(line, "oldFile", oldFile);
    putFileName(line, "newFile", newFile);
    Json list = Json::array();
    if (file) {
        Json entry;
        entry["pointer"] = file->length ? "/source/length" : "/source/sha256";
        if (!file->length) entry["offset"] = file->offset;
        entry["field"] = fileDifferenceField(*file);
        if (file->length) {
            entry["old"] = file->oldLength;
            entry["new"] = file->newLength;
        } else {
            // The digests are made only in this branch, so a pair without such a difference is not
            // hashed here.
            entry["old"] = sourceOf(oldBytes).sha256;
            entry["new"] = sourceOf(newBytes).sha256;
        }
        entry["message"] = fileDifferenceText(*file, kLongestSaveFile);
        list.push_back(entry);
    }
    for (const Difference& d : differences) list.push_back(differenceJson(before, after, d));
    line["differences"] = list;
    return jsonText(line);
}

std::string unreadableJsonLine(const std::string& file, const ReadFailure& why) {
    Json line = Json::object();
    putFileName(line, "file", file);
    line["code"] = "unreadable";
    line["error"] = "unable to open";
    if (!why.reason.empty()) line["reason"] = why.reason;
    // A folder's name may hold bytes that are not UTF-8 as well, hence the same helper.
    if (!why.folder.empty()) putFileName(line, "folder", why.folder);
    return jsonText(line);
}
