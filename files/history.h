// The history of replaced files: every file that a save replaces is kept,
// byte for byte, as a generation in the user's own state folder, never in
// the save file's folder, so that any of the last saves can be undone.
//
// $XDG_STATE_HOME/quelm/history/ (by default ~/.local/state/quelm/history/)
// holds one folder per save file, named by the SHA-256 of the file's
// absolute name, and in it the generations by the SHA-256 of their bytes
// (identical contents once), an index of rows (time, maker, length, digest,
// the absolute name) and a lock. Everything there is the user's alone
// (0700, 0600) and is reached through descriptors, no link followed, each
// file written through a synced temporary file renamed into place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/descriptor.h"
#include "files/file_access.h"
#include "files/path_walk.h"
#include "platform/posix/ending_signals.h"

// Where the history is: the state folder that holds quelm/history/, or why
// there is none. Neither when it is turned off.
struct HistoryPlace {
    std::string stateHome;  // absolute
    std::string missing;    // why there is no history, said with each save
    bool off() const { return stateHome.empty() && missing.empty(); }
};

// From the environment: QUELM_HISTORY=0 turns the history off; an absolute
// XDG_STATE_HOME is the state folder (a relative one is ignored, as the XDG
// rules say), else $HOME/.local/state; without a HOME there is none.
HistoryPlace historyPlaceFromEnvironment();

// The absolute name by which the history knows the file a walk found: its
// folder resolved, its name as on disk.
std::string historyKeyOf(const Target& file);
// The same for a path, walked here.
std::string historyKeyOf(const std::string& path);

// The history folder of one save file, open and locked for as long as this
// lives: exclusively to change it, shared to read it.
class HistoryFolder {
  public:
    enum class Use { Read, Change };

    // Opens (for Change: creating what is missing) and locks the folder of
    // the save file known as `key`, waiting up to ten seconds for another
    // holder; `hold`, when given, ends the wait at a signal. An empty result
    // is a go, also when there is no folder to read (no generations).
    std::string open(const HistoryPlace& place, const std::string& key, Use use,
                     SignalHold* hold = nullptr);

    // The rows of the index, newest first, numbered from 1.
    const std::vector<Generation>& rows() const { return rows_; }

    // Stores `bytes` under their digest, synced, unless the same bytes are
    // there already; `digest` gets the digest. An empty result is a go.
    std::string storeContent(std::span<const std::uint8_t> bytes, std::string& digest);

    // Adds a row as the newest (number 1), drops the rows beyond the bound,
    // writes the index anew and removes the contents no row names. An empty
    // result is a go.
    std::string addRow(Generation row);

    // The bytes of generation `number` (1 is the newest), checked against
    // its row's length and digest.
    GenerationRead read(int number) const;

  private:
    std::string readIndex();
    void removeUnnamed() const;
    // "FOLDER/NAME: WHAT", for a file of the folder.
    std::string failure(const std::string& name, const std::string& what) const;

    Fd folder_;
    Fd lock_;
    std::string where_;  // the folder's path, for the reasons
    std::vector<Generation> rows_;
};

// The generation that a save keeps of the file it replaces: its bytes
// stored before the backup is put in place, its row added only once the
// save file is, so that a save that stops before leaves no row (and the
// next change of the folder removes the bytes no row names). The folder
// stays locked in between. Edits a run could not save are kept the same
// way, listed as soon as they are stored.
class ReplacedGeneration {
  public:
    // Stores `bytes` as a generation of the save file known as `key`
    // (historyKeyOf): for a save, the file found there as the save last
    // looked at it. An empty result is a go.
    std::string store(const HistoryPlace& place, const std::string& key,
                      std::span<const std::uint8_t> bytes, const HistoryMark& mark,
                      SignalHold& hold);
    // Adds its row, now that the save file is replaced; does nothing when
    // nothing was stored. An empty result is a go.
    std::string list();

  private:
    HistoryFolder folder_;
    Generation row_;
    bool stored_ = false;
};

// Seconds since 1970-01-01 UTC, as the rows hold the time.
std::int64_t historyTimeNow();

// The index as text: a first line that names the form, then one row per
// line, oldest first: time, maker, merged (0 or 1), length, digest and the
// absolute name ('\', tab and newline escaped), separated by tabs. Rows
// that do not read as such are skipped.
std::string indexText(const std::vector<Generation>& newestFirst);
std::vector<Generation> rowsOfIndex(const std::string& text);

// The SHA-256 of `bytes`, as 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
