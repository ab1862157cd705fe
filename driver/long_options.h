// Words beginning with "--": the program's modes that run in place of the
// editor (--help, --version, ...), looked up before any front end starts,
// so that they touch neither the screen nor a file they do not name.
// A lone "--" is not a mode: it ends the switches (see parseCommandLine).
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "platform/escape_text.h"

// What a mode is handed: the whole command line, where its own word is, the
// two output streams and the disk.
struct LongOptionCall {
    const std::vector<std::string>& words;  // the program's name first
    std::size_t at;                         // index of the mode's own word in `words`
    std::ostream& out;
    std::ostream& err;
    FileAccess& files;
    Charset charset = Charset::Utf8;  // of the text lines; `err` is in it already
    bool outIsTerminal = false;       // standard output is a terminal
};

// Returns the exit status of the mode.
using LongOptionHandler = int (*)(const LongOptionCall& call);

struct LongOption {
    const char* name;           // the whole word, "--" included
    LongOptionHandler handler;  // runs the mode in place of the editor
    // For --help: "ARGUMENTS\tDESCRIPTION" (no arguments: "\tDESCRIPTION");
    // a '\n' in the description goes on in the next line.
    const char* usage;
};

// Every mode, in the order --help lists them. Adding a mode is adding a row.
std::span<const LongOption> longOptionTable();

// The names of the modes, "--" included, in the table's order.
std::vector<std::string> longOptionNames();

// The mode the command line asks for: the first word beginning with "--"
// before a lone "--", when it names a row of the table, whole or by a prefix
// that begins no other row's name (as getopt_long takes long options).
// Nothing when there is no such word or it names no row, or several; the
// editor then runs and refuses it.
const LongOption* findLongOption(const std::vector<std::string>& words, std::size_t& at);

// Runs a mode and returns its exit status; output that could not be written
// (a closed or full standard output) makes the status 2, with a line on `err`.
int runLongOption(const LongOption& option, const LongOptionCall& call);

// The text of --help.
std::string usageText();
