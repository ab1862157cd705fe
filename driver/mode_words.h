// The words of a text mode after its own: its modifiers (--json, --dry-run
// and the rest, by a prefix as getopt_long takes them), then its file words;
// the usage line and the row of the "--" table that runs a mode.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driver/long_options.h"
#include "driver/text_modes.h"
#include "files/file_access.h"

// Says `line` as the mode's usage; returns the status of a usage error.
int usage(std::ostream& err, const char* line);

// The file words of a mode, as views of the command line's own words, so
// that many files cost no copy of their names: the words after the
// modifiers, less the "--" that ended the switches among them.
class FileWords {
  public:
    explicit FileWords(std::span<const std::string> words = {}) : words_(words) {}
    void skipAt(std::size_t at) { skip_ = at; }
    std::size_t size() const { return words_.size() - (skip_ < words_.size() ? 1 : 0); }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const { return words_[i < skip_ ? i : i + 1]; }

  private:
    std::span<const std::string> words_;
    std::size_t skip_ = std::numeric_limits<std::size_t>::max();
};

// The words after a mode's own: its modifiers (which come first), then the
// file words. A lone "--" ends the modifiers and switches, so a later word
// beginning with '-' is a file; before it, such a word is refused. "-"
// alone is a file word, standard input.
struct ModeWords {
    FileWords files;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    bool compact = false;
    bool force = false;
    std::optional<std::string> output;
};

// A modifier of a mode: its word and the flag it sets, or the value it takes
// (from the next word, or after '=' in its own, as getopt_long takes them).
struct Modifier {
    const char* name;
    bool ModeWords::*flag = nullptr;
    std::optional<std::string> ModeWords::*value = nullptr;
};

inline constexpr Modifier kDryRun{"--dry-run", &ModeWords::dryRun};
inline constexpr Modifier kJson{"--json", &ModeWords::json};
inline constexpr Modifier kQuiet{"--quiet", &ModeWords::quiet};
inline constexpr Modifier kForce{"--force", &ModeWords::force};
inline constexpr Modifier kOutput{"--output", nullptr, &ModeWords::output};
inline constexpr Modifier kCompact{"--compact", &ModeWords::compact};

// The modifiers and file words of `args`, the words after `mode`; nullopt,
// said on `err`, when a word is refused.
std::optional<ModeWords> modeWords(const char* mode, std::initializer_list<Modifier> modifiers,
                                   std::span<const std::string> args, std::ostream& err);

// A mode given no file word takes SAVEGAME.WLD: said when that fails, so
// that a forgotten word is plain.
void tookDefault(std::ostream& err, const char* mode, const std::string& file);

using TextMode = int (*)(FileAccess&, std::span<const std::string>, const ModeStreams&);

// Runs `mode` as the "--" table's row for it: the mode's own word must be
// the first of the command line.
int runTextMode(TextMode mode, const LongOptionCall& call);
