#include "terminal/capabilities.h"

#include <term.h>

#include <cstring>

namespace {

// A string the entry really has: neither absent nor cancelled.
const char* present(const char* text) {
    return text == nullptr || text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

// A standard string by its place, an extension by its name. The standard
// ones are read where term.h's names for them read: no name is looked up.
const char* stringOf(std::int16_t standard, std::string_view name) {
    if (standard >= 0) return present(CUR Strings[standard]);
    return present(tigetstr(std::string(name).c_str()));
}

std::vector<KnownKey> keysOfLoadedEntry() {
    std::vector<KnownKey> keys;
    keys.reserve(std::size(kKeyCapabilities) + kEntryFunctionKeys);
    auto add = [&keys](const char* text, std::optional<DosKey> dos) {
        if (text != nullptr && *text != '\0') keys.push_back({text, dos});
    };
    for (const KeyCapability& key : kKeyCapabilities)
        add(stringOf(key.standard, key.name), key.dos);
    const char* kf13 = stringOf(functionKeyStandardIndex(13), {});
    const FunctionKeyNumbering numbering =
        functionKeyNumbering(kf13 != nullptr ? std::string_view(kf13) : std::string_view());
    for (int number = 0; number < kEntryFunctionKeys; ++number)
        add(stringOf(functionKeyStandardIndex(number), {}), functionKeyMeaning(number, numbering));
    return keys;
}

// Where tputs puts the string it makes.
std::string* padded = nullptr;

extern "C" int putPadded(int ch) {
    padded->push_back(static_cast<char>(ch));
    return ch;
}

}  // namespace

Capabilities Capabilities::fromLoadedEntry() {
    Capabilities loaded;
    for (const CapabilityRow& row : kCapabilities) {
        const std::size_t at = index(row.id);
        switch (row.kind) {
            case CapabilityKind::flag:
                // tigetflag: -1 for a name that is no flag, 0 for one the
                // entry lacks.
                loaded.flags_[at] =
                    row.standard >= 0 ? CUR Booleans[row.standard] != 0 : tigetflag(row.name) == 1;
                break;
            case CapabilityKind::number:
                loaded.numbers_[at] =
                    row.standard >= 0 ? CUR Numbers[row.standard] : tigetnum(row.name);
                if (loaded.numbers_[at] < 0) loaded.numbers_[at] = -1;
                break;
            case CapabilityKind::string:
                loaded.strings_[at] = stringOf(row.standard, row.name);
                break;
        }
    }
    loaded.keys_ = keysOfLoadedEntry();
    return loaded;
}

std::string_view Capabilities::view(Capability capability) const {
    const char* text = string(capability);
    return text == nullptr ? std::string_view() : std::string_view(text);
}

void Capabilities::append(std::string& out, const char* text) const {
    if (text == nullptr) return;
    if (std::strstr(text, "$<") == nullptr) {
        out += text;
        return;
    }
    std::string kept;
    std::string_view rest(text);
    if (flag(Capability::xon)) {
        // A delay is $< and its milliseconds, a * (per line affected) and a
        // / (mandatory) after them, and >; with flow control only the
        // mandatory ones stay.
        for (std::size_t at = rest.find("$<"); at != std::string_view::npos; at = rest.find("$<")) {
            const std::size_t end = rest.find('>', at);
            if (end == std::string_view::npos) break;
            const std::string_view delay = rest.substr(at + 2, end - at - 2);
            const bool wellFormed = !delay.empty() && delay.find_first_not_of("0123456789.*/") ==
                                                          std::string_view::npos;
            const bool mandatory = delay.find('/') != std::string_view::npos;
            kept.append(rest.substr(0, wellFormed && !mandatory ? at : end + 1));
            rest.remove_prefix(end + 1);
        }
        kept.append(rest);
        if (kept.find("$<") == std::string::npos) {
            out += kept;
            return;
        }
        text = kept.c_str();
    }
    padded = &out;
    tputs(text, 1, putPadded);
    padded = nullptr;
}
