// Every terminfo capability the terminal front end uses, named once in one
// table and looked up once, when the terminal's entry has been loaded: the
// rest of the front end asks the loaded entry for a capability by its enum,
// never by its name, so that a name cannot be misspelt in one place or
// looked up again on every use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// In the order of the table's rows.
enum class Capability : std::uint8_t {
    // The picture: the cursor's motions.
    cup,
    hpa,
    vpa,
    cuf,
    cub,
    cud,
    cuu,
    cuf1,
    cub1,
    cud1,
    cuu1,
    cr,
    // The picture's clear and its looks, which the final screen shares.
    clear,
    sgr0,
    bold,
    blink,
    smul,
    rev,
    setaf,
    setab,
    // What writing the last column and clearing do.
    am,
    xenl,
    bce,
    // The final screen's line drawing.
    smacs,
    rmacs,
    acsc,
    // Full-screen mode.
    smcup,
    // The keys.
    kmous,
    count  // not a capability: how many there are
};

// tigetstr's strings and tigetflag's flags; the front end uses no number.
enum class CapabilityKind : std::uint8_t { string, flag };

struct CapabilityRow {
    Capability id;
    const char* name;  // as the terminfo database names it
    CapabilityKind kind;
    const char* purpose;  // what the front end takes it for
};

inline constexpr CapabilityRow kCapabilities[] = {
    {Capability::cup, "cup", CapabilityKind::string, "the cursor to a row and column"},
    {Capability::hpa, "hpa", CapabilityKind::string, "the cursor to a column of its row"},
    {Capability::vpa, "vpa", CapabilityKind::string, "the cursor to a row in its column"},
    {Capability::cuf, "cuf", CapabilityKind::string, "the cursor some columns right"},
    {Capability::cub, "cub", CapabilityKind::string, "the cursor some columns left"},
    {Capability::cud, "cud", CapabilityKind::string, "the cursor some rows down"},
    {Capability::cuu, "cuu", CapabilityKind::string, "the cursor some rows up"},
    {Capability::cuf1, "cuf1", CapabilityKind::string, "the cursor one column right"},
    {Capability::cub1, "cub1", CapabilityKind::string, "the cursor one column left"},
    {Capability::cud1, "cud1", CapabilityKind::string, "the cursor one row down"},
    {Capability::cuu1, "cuu1", CapabilityKind::string, "the cursor one row up"},
    {Capability::cr, "cr", CapabilityKind::string, "the cursor to the start of its row"},
    {Capability::clear, "clear", CapabilityKind::string, "the picture cleared, cursor home"},
    {Capability::sgr0, "sgr0", CapabilityKind::string, "every attribute and colour reset"},
    {Capability::bold, "bold", CapabilityKind::string, "bright text"},
    {Capability::blink, "blink", CapabilityKind::string, "blinking text"},
    {Capability::smul, "smul", CapabilityKind::string, "the final screen's underline"},
    {Capability::rev, "rev", CapabilityKind::string, "the final screen's reverse video"},
    {Capability::setaf, "setaf", CapabilityKind::string, "a text colour"},
    {Capability::setab, "setab", CapabilityKind::string, "a background colour"},
    {Capability::am, "am", CapabilityKind::flag, "the last column wraps to the next row"},
    {Capability::xenl, "xenl", CapabilityKind::flag, "that wrap waits for the next character"},
    {Capability::bce, "bce", CapabilityKind::flag, "a clear fills in the current background"},
    {Capability::smacs, "smacs", CapabilityKind::string, "into the line-drawing set"},
    {Capability::rmacs, "rmacs", CapabilityKind::string, "out of the line-drawing set"},
    {Capability::acsc, "acsc", CapabilityKind::string, "the line-drawing set's characters"},
    {Capability::smcup, "smcup", CapabilityKind::string, "an alternate screen to work on"},
    {Capability::kmous, "kmous", CapabilityKind::string, "how a mouse report starts"},
};
inline constexpr std::size_t kCapabilityCount = std::size(kCapabilities);

namespace capability_detail {

constexpr bool eachRowAtItsIndex() {
    for (std::size_t at = 0; at < kCapabilityCount; ++at)
        if (static_cast<std::size_t>(kCapabilities[at].id) != at) return false;
    return static_cast<std::size_t>(Capability::count) == kCapabilityCount;
}

}  // namespace capability_detail

static_assert(capability_detail::eachRowAtItsIndex(),
              "one row for each capability, in the order of the enum");

// The capabilities as the terminal's entry has them, read once all together.
class Capabilities {
  public:
    // Nothing present: the entry has not been loaded.
    Capabilities() = default;
    // Every capability of the table, from the terminal entry loaded now
    // (curses' start loads it, and it stays loaded after curses' end).
    static Capabilities fromLoadedEntry();

    // The string, or nullptr where the entry has none (tigetstr's absent
    // and cancelled strings alike).
    const char* string(Capability capability) const { return strings_[index(capability)]; }
    // The same as a view: empty where the entry has none.
    std::string_view view(Capability capability) const;
    // Whether the entry sets the flag.
    bool flag(Capability capability) const { return flags_[index(capability)]; }

  private:
    static constexpr std::size_t index(Capability capability) {
        return static_cast<std::size_t>(capability);
    }

    std::array<const char*, kCapabilityCount> strings_{};
    std::array<bool, kCapabilityCount> flags_{};
};
