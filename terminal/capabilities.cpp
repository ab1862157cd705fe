#include "terminal/capabilities.h"

#include <term.h>

Capabilities Capabilities::fromLoadedEntry() {
    Capabilities loaded;
    for (const CapabilityRow& row : kCapabilities) {
        const std::size_t at = index(row.id);
        if (row.kind == CapabilityKind::flag) {
            // -1 for a name that is no flag, 0 for a flag the entry lacks.
            loaded.flags_[at] = tigetflag(row.name) == 1;
            continue;
        }
        // (char*)-1 for a name that is no string.
        const char* text = tigetstr(row.name);
        loaded.strings_[at] = text == reinterpret_cast<const char*>(-1) ? nullptr : text;
    }
    return loaded;
}

std::string_view Capabilities::view(Capability capability) const {
    const char* text = string(capability);
    return text == nullptr ? std::string_view() : std::string_view(text);
}
