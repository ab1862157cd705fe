// The terminal's capability tables against the terminfo library itself:
// each row names a capability of its kind, once, at the place the library
// keeps it; and an entry's strings, flags, numbers and keys are read into
// the right places, absent ones as absent.
#include "terminal/capabilities.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <term.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// Terminal entries of the test's own, built with tic: a few strings, flags,
// numbers and keys of the tables, written as escapes, so that what is read
// back can only come from these entries. The first numbers its function
// keys as the VT220 does (kf13 is its F13) and has flow control.
constexpr const char* kEntrySource =
    "quelm-test|an entry for the capability test,\n"
    "\tam, xenl, xon, XT,\n"
    "\tcolors#8, cols#100, lines#30,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, cr=\\r, sgr0=\\E[0m$<2>, bel=^G,\n"
    "\tkcuu1=\\EOA, kf1=\\EOP, kf13=\\E[25~, kpADD=\\EOk, kmous=\\E[M,\n"
    "quelm-plain|an entry with nothing but cursor addressing,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH,\n";

class LoadedEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quelm-capabilities-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::filesystem::path source = folder_ / "entry.src";
        std::ofstream(source) << kEntrySource;
        const std::string tic = "tic -x -o '" + (folder_ / "terminfo").string() + "' '" +
                                source.string() + "' 2>/dev/null";
        if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot build the test's entry";
        ::setenv("TERMINFO", (folder_ / "terminfo").c_str(), 1);
        // The entry's size, not the environment's.
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
        load("quelm-test");
    }
    void TearDown() override {
        if (cur_term != nullptr) del_curterm(cur_term);
        ::unsetenv("TERMINFO");
        std::filesystem::remove_all(folder_);
    }
    void load(const char* name) {
        if (cur_term != nullptr) del_curterm(cur_term);
        int fd = ::open("/dev/null", O_WRONLY);
        int error = 0;
        const int loaded = setupterm(name, fd, &error);
        ::close(fd);
        ASSERT_EQ(loaded, 0) << "setupterm: " << error;  // OK
    }

    std::filesystem::path folder_;
};

// The standard name at a place of a kind, as the library lists them.
std::string standardName(CapabilityKind kind, int place) {
    const char* const* names = kind == CapabilityKind::string ? strnames
                               : kind == CapabilityKind::flag ? boolnames
                                                              : numnames;
    for (int at = 0; names[at] != nullptr; ++at)
        if (at == place) return names[at];
    return "(beyond the standard ones)";
}

TEST_F(LoadedEntry, EveryRowNamesACapabilityOfItsKindOnceAtItsPlace) {
    std::set<std::string> names;
    for (const CapabilityRow& row : kCapabilities) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "named twice";
        if (row.standard >= 0) {
            EXPECT_EQ(standardName(row.kind, row.standard), row.name);
        }
        // Each call answers -1 (or its like) for a name that is none of its
        // kind, whatever the entry holds; an extension the entry has is
        // known as well.
        const bool string = tigetstr(row.name) != reinterpret_cast<char*>(-1);
        const bool flag = tigetflag(row.name) != -1;
        const bool number = tigetnum(row.name) != -2;
        EXPECT_EQ(string, row.kind == CapabilityKind::string);
        EXPECT_EQ(flag, row.kind == CapabilityKind::flag);
        EXPECT_EQ(number, row.kind == CapabilityKind::number);
    }
}

TEST_F(LoadedEntry, EveryKeyRowNamesAStringAtItsPlace) {
    std::set<std::string_view> names;
    for (const KeyCapability& key : kKeyCapabilities) {
        SCOPED_TRACE(std::string(key.name));
        EXPECT_TRUE(names.insert(key.name).second) << "named twice";
        if (key.standard >= 0) {
            EXPECT_EQ(standardName(CapabilityKind::string, key.standard), key.name);
            continue;
        }
        // An extension: no standard string has its name.
        for (int at = 0; strnames[at] != nullptr; ++at) EXPECT_NE(strnames[at], key.name);
    }
    for (int number = 0; number < kEntryFunctionKeys; ++number)
        EXPECT_EQ(standardName(CapabilityKind::string, functionKeyStandardIndex(number)),
                  "kf" + std::to_string(number));
}

TEST_F(LoadedEntry, ReadsWhatTheEntryHasAndNothingElse) {
    const Capabilities entry = Capabilities::fromLoadedEntry();
    struct Present {
        Capability capability;
        const char* text;  // nullptr for a flag or a number
        int number = -1;
    };
    const Present present[] = {
        {Capability::am, nullptr},
        {Capability::xenl, nullptr},
        {Capability::xon, nullptr},
        {Capability::XT, nullptr},
        {Capability::cup, "\x1b[%i%p1%d;%p2%dH"},
        {Capability::cr, "\r"},
        {Capability::sgr0, "\x1b[0m$<2>"},
        {Capability::bel, "\x07"},
        {Capability::colors, nullptr, 8},
        {Capability::lineCount, nullptr, 30},
        {Capability::columnCount, nullptr, 100},
    };
    for (const CapabilityRow& row : kCapabilities) {
        SCOPED_TRACE(row.name);
        const Present* found = nullptr;
        for (const Present& each : present)
            if (each.capability == row.id) found = &each;
        EXPECT_EQ(entry.flag(row.id), row.kind == CapabilityKind::flag && found != nullptr);
        EXPECT_EQ(entry.number(row.id),
                  row.kind == CapabilityKind::number && found != nullptr ? found->number : -1);
        if (row.kind != CapabilityKind::string || found == nullptr) {
            EXPECT_EQ(entry.string(row.id), nullptr);
            EXPECT_TRUE(entry.view(row.id).empty());
        } else {
            ASSERT_NE(entry.string(row.id), nullptr);
            EXPECT_EQ(entry.view(row.id), found->text);
        }
    }
    // Its keys, with the function keys as it numbers them; the mouse's
    // reports are no key.
    struct Key {
        std::string_view bytes;
        std::optional<DosKey> dos;
    };
    const Key keys[] = {
        {"\x1bOA", DosKey{0x48, true}},
        {"\x1bOk", DosKey{'+', false}},
        {"\x1bOP", DosKey{0x3B, true}},
        {"\x1b[25~", DosKey{0x56, true}},  // Shift+F3
    };
    ASSERT_EQ(entry.keys().size(), std::size(keys));
    for (const Key& key : keys) {
        bool there = false;
        for (const KnownKey& known : entry.keys())
            if (known.bytes == key.bytes && known.dos == key.dos) there = true;
        EXPECT_TRUE(there) << key.bytes.substr(1);
    }
}

TEST_F(LoadedEntry, AnEntryWithoutOneHasNone) {
    load("quelm-plain");
    const Capabilities entry = Capabilities::fromLoadedEntry();
    for (const CapabilityRow& row : kCapabilities) {
        SCOPED_TRACE(row.name);
        if (row.id == Capability::cup || row.id == Capability::lineCount ||
            row.id == Capability::columnCount)
            continue;  // the size comes from elsewhere where the entry has none
        EXPECT_EQ(entry.string(row.id), nullptr);
        EXPECT_FALSE(entry.flag(row.id));
        EXPECT_EQ(entry.number(row.id), -1);
    }
    EXPECT_TRUE(entry.keys().empty());
}

TEST_F(LoadedEntry, DelaysGoWhereTheTerminalHasFlowControl) {
    const Capabilities entry = Capabilities::fromLoadedEntry();
    struct Case {
        const char* text;
        const char* sent;
    };
    const Case cases[] = {
        {"\x1b[0m$<2>", "\x1b[0m"},
        {"a$<5>b$<1.5*>c", "abc"},
        {"no delay", "no delay"},
        {"a $<not one> b", "a $<not one> b"},
        {"$<", "$<"},
    };
    for (const Case& c : cases) {
        std::string out = "before:";
        entry.append(out, c.text);
        EXPECT_EQ(out, std::string("before:") + c.sent) << c.text;
    }
    std::string out;
    entry.append(out, Capability::sgr0);
    EXPECT_EQ(out, "\x1b[0m");
    entry.append(out, static_cast<const char*>(nullptr));
    EXPECT_EQ(out, "\x1b[0m") << "an absent string adds nothing";
}

}  // namespace
