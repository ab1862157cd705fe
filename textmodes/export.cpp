#include "textmodes/export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/cp437.h"

namespace {

// Each byte of a text as the document writes it in a string: its character
// in UTF-8, escaped as the writer escapes it. A text is escaped one
// character at a time: every escape but that of a C1 control is of one
// byte, and a C1 control is one character, so the escapes of the characters
// one after another are those of the whole text.
struct Glyph {
    std::uint8_t size;
    char text[7];  // at most six bytes (\u00XX)
};

const std::array<Glyph, 256>& glyphs() {
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> all{};
        for (int byte = 0; byte < 256; ++byte) {
            std::string character, quoted;
            appendUtf8(character, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
            {
                JsonWriter json(quoted, false);
                json.text(character);
            }
            const std::string_view inside = std::string_view(quoted).substr(1, quoted.size() - 2);
            all[byte].size = static_cast<std::uint8_t>(inside.size());
            std::memcpy(all[byte].text, inside.data(), inside.size());
        }
        return all;
    }();
    return table;
}

// Most texts between values are short (a comma, a line break, the
// indentation and a key): they are copied as a fixed-size block, which the
// compiler makes two moves, rather than by a call; the plan's texts and
// the room before each value leave that much over.
constexpr std::size_t kShortText = ExportPlan::kTextSlack;

void copyText(char* to, const char* from, std::size_t size) {
    if (size <= kShortText)
        std::memcpy(to, from, kShortText);
    else
        std::memcpy(to, from, size);
}

}  // namespace

Exporter::Exporter(bool compact) : plan_(exportPlan(!compact)) {}

void Exporter::grow(std::size_t count) {
    out_.resize(std::max(2 * out_.size(), at_ + count) + 4096);
}

std::string_view Exporter::document(const SaveImage& image,
                                    const std::optional<SourceRecord>& source) {
    head_.clear();
    {
        JsonWriter json(head_, plan_.pretty);
        writeExportHead(json, source);
    }
    at_ = 0;
    std::memcpy(room(head_.size()), head_.data(), head_.size());
    at_ += head_.size();

    const std::array<Glyph, 256>& glyph = glyphs();
    const std::vector<ExportStep>& steps = plan_.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ExportStep& step = steps[i];
        const SlotView slot = image.slot(step.game);
        // The text before the value, and the most the value itself writes
        // (but a label, which sees to its own room).
        const std::size_t most = step.read == ExportRead::Text  ? 8 * std::size_t{step.size} + 2
                                 : step.read == ExportRead::Hex ? 2 * std::size_t{step.size} + 2
                                                                : 8;
        char* to = room(step.textSize + most + kShortText);
        copyText(to, plan_.texts.data() + step.textAt, step.textSize);
        to += step.textSize;
        switch (step.read) {
            case ExportRead::Number:
                to = std::to_chars(to, to + 8, slot.get({step.offset, step.type})).ptr;
                break;
            case ExportRead::Text:
                *to++ = '"';
                for (char c : slot.text({step.offset, step.size})) {
                    const Glyph& g = glyph[static_cast<std::uint8_t>(c)];
                    std::memcpy(to, g.text, sizeof g.text);
                    to += g.size;
                }
                *to++ = '"';
                break;
            case ExportRead::Hex:
                *to++ = '"';
                to = hexDigits(to, slot.bytes() + step.offset, step.size);
                *to++ = '"';
                break;
            case ExportRead::Label: {
                at_ = static_cast<std::size_t>(to - out_.data());
                const std::string_view label = labels_.json(slot, *step.field);
                to = room(label.size());
                std::memcpy(to, label.data(), label.size());
                to += label.size();
                break;
            }
            case ExportRead::Empty:
                if (slot.isEmpty())
                    std::memcpy(to, "true", 4), to += 4;
                else
                    std::memcpy(to, "false", 5), to += 5;
                break;
            case ExportRead::TableEnd:
                if (slot.get({step.offset, step.type}) == Nav::kEndMark) i = step.next - 1;
                break;
        }
        at_ = static_cast<std::size_t>(to - out_.data());
    }
    const std::size_t lastSize = plan_.last.size() + (plan_.pretty ? 1 : 0);
    char* to = room(lastSize);
    std::memcpy(to, plan_.last.data(), plan_.last.size());
    if (plan_.pretty) to[plan_.last.size()] = '\n';
    at_ += lastSize;
    return {out_.data(), at_};
}

std::string exportDocument(const SaveImage& image, const std::optional<SourceRecord>& source,
                           bool compact) {
    return std::string(Exporter(compact).document(image, source));
}
