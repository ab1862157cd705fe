// Every terminfo capability the terminal front end uses, named once in one
// table and read once, when the terminal's entry has been loaded: the rest
// of the front end asks the loaded entry for a capability by its enum, never
// by its name, so that a name cannot be misspelt in one place or looked up
// again on every use. The keys the entry names have a table of their own,
// with their meanings (key_tables.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_tables.h"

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
    op,
    // What writing the last column, moving and clearing do.
    am,
    xenl,
    bce,
    msgr,
    xon,
    // The last cell of a terminal that wraps at once: put in by inserting.
    smir,
    rmir,
    ich,
    ich1,
    // The line-drawing set.
    enacs,
    smacs,
    rmacs,
    acsc,
    // Full-screen mode and the modes set on the way in.
    smcup,
    rmcup,
    csr,
    smam,
    rmam,
    smkx,
    rmkx,
    bel,
    // The window's title.
    hs,
    tsl,
    fsl,
    dsl,
    XT,
    // The terminal's colours and size, as the entry gives them (the size's
    // two are not named as in terminfo: term.h makes those names macros).
    colors,
    lineCount,
    columnCount,
    count  // not a capability: how many there are
};

// tigetstr's strings, tigetflag's flags and tigetnum's numbers.
enum class CapabilityKind : std::uint8_t { string, flag, number };

struct CapabilityRow {
    Capability id;
    const char* name;  // as the terminfo database names it
    CapabilityKind kind;
    // Its place among the standard capabilities of its kind, in the order
    // of the compiled entry (and of term.h); -1 for an extension, which is
    // read by its name.
    std::int16_t standard;
    const char* purpose;  // what the front end takes it for
};

inline constexpr CapabilityRow kCapabilities[] = {
    {Capability::cup, "cup", CapabilityKind::string, 10, "the cursor to a row and column"},
    {Capability::hpa, "hpa", CapabilityKind::string, 8, "the cursor to a column of its row"},
    {Capability::vpa, "vpa", CapabilityKind::string, 127, "the cursor to a row in its column"},
    {Capability::cuf, "cuf", CapabilityKind::string, 112, "the cursor some columns right"},
    {Capability::cub, "cub", CapabilityKind::string, 111, "the cursor some columns left"},
    {Capability::cud, "cud", CapabilityKind::string, 107, "the cursor some rows down"},
    {Capability::cuu, "cuu", CapabilityKind::string, 114, "the cursor some rows up"},
    {Capability::cuf1, "cuf1", CapabilityKind::string, 17, "the cursor one column right"},
    {Capability::cub1, "cub1", CapabilityKind::string, 14, "the cursor one column left"},
    {Capability::cud1, "cud1", CapabilityKind::string, 11, "the cursor one row down"},
    {Capability::cuu1, "cuu1", CapabilityKind::string, 19, "the cursor one row up"},
    {Capability::cr, "cr", CapabilityKind::string, 2, "the cursor to the start of its row"},
    {Capability::clear, "clear", CapabilityKind::string, 5, "the picture cleared, cursor home"},
    {Capability::sgr0, "sgr0", CapabilityKind::string, 39, "every attribute and colour reset"},
    {Capability::bold, "bold", CapabilityKind::string, 27, "bright text"},
    {Capability::blink, "blink", CapabilityKind::string, 26, "blinking text"},
    {Capability::smul, "smul", CapabilityKind::string, 36, "underlined text, without colours"},
    {Capability::rev, "rev", CapabilityKind::string, 34, "reverse video, without colours"},
    {Capability::setaf, "setaf", CapabilityKind::string, 359, "a text colour"},
    {Capability::setab, "setab", CapabilityKind::string, 360, "a background colour"},
    {Capability::op, "op", CapabilityKind::string, 297, "the terminal's own colours"},
    {Capability::am, "am", CapabilityKind::flag, 1, "the last column wraps to the next row"},
    {Capability::xenl, "xenl", CapabilityKind::flag, 4, "that wrap waits for the next character"},
    {Capability::bce, "bce", CapabilityKind::flag, 28, "a clear fills in the current background"},
    {Capability::msgr, "msgr", CapabilityKind::flag, 14, "moving keeps reverse and underline"},
    {Capability::xon, "xon", CapabilityKind::flag, 20, "flow control: no padding needed"},
    {Capability::smir, "smir", CapabilityKind::string, 31, "into insert mode"},
    {Capability::rmir, "rmir", CapabilityKind::string, 42, "out of insert mode"},
    {Capability::ich, "ich", CapabilityKind::string, 108, "blanks inserted at the cursor"},
    {Capability::ich1, "ich1", CapabilityKind::string, 52, "a blank inserted at the cursor"},
    {Capability::enacs, "enacs", CapabilityKind::string, 155, "the line-drawing set made ready"},
    {Capability::smacs, "smacs", CapabilityKind::string, 25, "into the line-drawing set"},
    {Capability::rmacs, "rmacs", CapabilityKind::string, 38, "out of the line-drawing set"},
    {Capability::acsc, "acsc", CapabilityKind::string, 146, "the line-drawing set's characters"},
    {Capability::smcup, "smcup", CapabilityKind::string, 28, "an alternate screen to work on"},
    {Capability::rmcup, "rmcup", CapabilityKind::string, 40, "back from the alternate screen"},
    {Capability::csr, "csr", CapabilityKind::string, 3, "the scrolling region"},
    {Capability::smam, "smam", CapabilityKind::string, 151, "wrapping at the last column on"},
    {Capability::rmam, "rmam", CapabilityKind::string, 152, "wrapping at the last column off"},
    {Capability::smkx, "smkx", CapabilityKind::string, 89, "the keypad sends its own keys"},
    {Capability::rmkx, "rmkx", CapabilityKind::string, 88, "the keypad sends what it did"},
    {Capability::bel, "bel", CapabilityKind::string, 1, "the bell"},
    {Capability::hs, "hs", CapabilityKind::flag, 9, "a status line, the title"},
    {Capability::tsl, "tsl", CapabilityKind::string, 135, "into the status line"},
    {Capability::fsl, "fsl", CapabilityKind::string, 47, "out of the status line"},
    {Capability::dsl, "dsl", CapabilityKind::string, 23, "the status line emptied"},
    {Capability::XT, "XT", CapabilityKind::flag, -1, "xterm's title and its stack"},
    {Capability::colors, "colors", CapabilityKind::number, 13, "how many colours"},
    {Capability::lineCount, "lines", CapabilityKind::number, 2, "rows, where nothing else says"},
    {Capability::columnCount, "cols", CapabilityKind::number, 0,
     "columns, where nothing else says"},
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
    // (setupterm loads it, and it stays loaded for the rest of the run).
    static Capabilities fromLoadedEntry();

    // The string, or nullptr where the entry has none (absent and
    // cancelled strings alike).
    const char* string(Capability capability) const { return strings_[index(capability)]; }
    // The same as a view: empty where the entry has none.
    std::string_view view(Capability capability) const;
    // Whether the entry sets the flag.
    bool flag(Capability capability) const { return flags_[index(capability)]; }
    // The number, or -1 where the entry has none.
    int number(Capability capability) const { return numbers_[index(capability)]; }
    // Every key string the entry has, with its meaning by the entry's own
    // numbering of the function keys.
    const std::vector<KnownKey>& keys() const { return keys_; }

    // Appends one of the entry's strings, or a string a parameterised one
    // made, as the terminal must receive it: a delay it asks for ($<...>)
    // as the terminfo library pads it, or, where the terminal has flow
    // control, only a delay marked as one it must have, as curses did.
    void append(std::string& out, const char* text) const;
    void append(std::string& out, Capability capability) const { append(out, string(capability)); }

  private:
    static constexpr std::size_t index(Capability capability) {
        return static_cast<std::size_t>(capability);
    }

    std::array<const char*, kCapabilityCount> strings_{};
    std::array<bool, kCapabilityCount> flags_{};
    static constexpr std::array<int, kCapabilityCount> noNumbers() {
        std::array<int, kCapabilityCount> none{};
        none.fill(-1);
        return none;
    }

    std::array<int, kCapabilityCount> numbers_ = noNumbers();
    std::vector<KnownKey> keys_;
};
