#include "terminal/capabilities.h"

#include <term.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A string the entry really has: neither absent nor cancelled.
const char* present(const char* text) {
    return text == nullptr || text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

// The rows of kKeyCapabilities that name an extension, in the order of
// their names, sorted once by the compiler.
constexpr std::size_t kKeyExtensionCount = static_cast<std::size_t>(
    std::count_if(std::begin(kKeyCapabilities), std::end(kKeyCapabilities),
                  [](const KeyCapability& key) { return key.standard < 0; }));
struct KeyExtension {
    std::string_view name;
    std::size_t row;
};
constexpr auto kKeyExtensions = [] {
    std::array<KeyExtension, kKeyExtensionCount> rows{};
    std::size_t count = 0;
    for (std::size_t row = 0; row < std::size(kKeyCapabilities); ++row)
        if (kKeyCapabilities[row].standard < 0) rows[count++] = {kKeyCapabilities[row].name, row};
    std::sort(rows.begin(), rows.end(),
              [](const KeyExtension& a, const KeyExtension& b) { return a.name < b.name; });
    return rows;
}();

// The strings of the key extensions, by their rows of kKeyCapabilities.
// The extended strings follow the standard ones in Strings, and their names
// follow those of the extended flags and numbers in ext_Names (as
// term_entry.h's ExtStrname reads them): one pass over the entry's extended
// names finds them all, where tigetstr would look for each name among the
// standard ones first and then measure every extended name again (a
// twentieth of the start's instructions for the dozen extensions).
std::array<const char*, std::size(kKeyCapabilities)> keyExtensions() {
    std::array<const char*, std::size(kKeyCapabilities)> found{};
#if NCURSES_XNAMES
    std::array<bool, std::size(kKeyCapabilities)> seen{};  // the first of a name counts
    const int first = CUR num_Strings - CUR ext_Strings;
    const int firstName = CUR ext_Booleans + CUR ext_Numbers;
    for (int at = 0; at < CUR ext_Strings; ++at) {
        const std::string_view name = CUR ext_Names[firstName + at];
        const auto row = std::lower_bound(
            kKeyExtensions.begin(), kKeyExtensions.end(), name,
            [](const KeyExtension& key, std::string_view wanted) { return key.name < wanted; });
        if (row == kKeyExtensions.end() || row->name != name || seen[row->row]) continue;
        seen[row->row] = true;
        found[row->row] = present(CUR Strings[first + at]);
    }
#else
    for (const KeyExtension& key : kKeyExtensions)
        found[key.row] = present(tigetstr(std::string(key.name).c_str()));
#endif
    return found;
}

// A standard string by its place, read where term.h's names for it read:
// no name is looked up.
const char* standardString(std::int16_t standard) {
    return present(CUR Strings[standard]);
}

std::vector<KnownKey> keysOfLoadedEntry() {
    std::vector<KnownKey> keys;
    keys.reserve(std::size(kKeyCapabilities) + kEntryFunctionKeys);
    auto add = [&keys](const char* text, std::optional<DosKey> dos) {
        if (text != nullptr && *text != '\0') keys.push_back({text, dos});
    };
    const auto extensions = keyExtensions();
    for (std::size_t row = 0; row < std::size(kKeyCapabilities); ++row) {
        const KeyCapability& key = kKeyCapabilities[row];
        add(key.standard >= 0 ? standardString(key.standard) : extensions[row], key.dos);
    }
    const char* kf13 = standardString(functionKeyStandardIndex(13));
    const FunctionKeyNumbering numbering =
        functionKeyNumbering(kf13 != nullptr ? std::string_view(kf13) : std::string_view());
    for (int number = 0; number < kEntryFunctionKeys; ++number)
        add(standardString(functionKeyStandardIndex(number)),
            functionKeyMeaning(number, numbering));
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
                loaded.strings_[at] =
                    row.standard >= 0 ? standardString(row.standard) : present(tigetstr(row.name));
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
