// The terminal's capability table against the terminfo library itself: each
// row names a capability of its kind, once; and the entry's strings and flags
// are read into the right places, absent ones as absent.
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

// A terminal entry of the test's own, built with tic: a few strings and
// flags of the table, and one of them written as an escape, so that what is
// read back can only come from this entry.
constexpr const char* kEntrySource =
    "quelm-test|an entry for the capability test,\n"
    "\tam, xenl,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, cr=\\r, sgr0=\\E[0m, kmous=\\E[M,\n";

class LoadedEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quelm-capabilities-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::filesystem::path source = folder_ / "entry.src";
        std::ofstream(source) << kEntrySource;
        const std::string tic = "tic -o '" + (folder_ / "terminfo").string() + "' '" +
                                source.string() + "' 2>/dev/null";
        if (std::system(tic.c_str()) != 0) GTEST_SKIP() << "tic cannot build the test's entry";
        ::setenv("TERMINFO", (folder_ / "terminfo").c_str(), 1);
        int fd = ::open("/dev/null", O_WRONLY);
        int error = 0;
        const int loaded = setupterm("quelm-test", fd, &error);
        ::close(fd);
        ASSERT_EQ(loaded, 0) << "setupterm: " << error;  // OK
    }
    void TearDown() override {
        if (cur_term != nullptr) del_curterm(cur_term);
        ::unsetenv("TERMINFO");
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
};

TEST_F(LoadedEntry, EveryRowNamesACapabilityOfItsKindOnce) {
    std::set<std::string> names;
    for (const CapabilityRow& row : kCapabilities) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "named twice";
        // Each call answers -1 for a name that is none of its kind,
        // whatever the entry holds.
        const bool string = tigetstr(row.name) != reinterpret_cast<char*>(-1);
        const bool flag = tigetflag(row.name) != -1;
        EXPECT_EQ(string, row.kind == CapabilityKind::string);
        EXPECT_EQ(flag, row.kind == CapabilityKind::flag);
    }
}

TEST_F(LoadedEntry, ReadsWhatTheEntryHasAndNothingElse) {
    const Capabilities entry = Capabilities::fromLoadedEntry();
    struct Present {
        Capability capability;
        const char* text;  // nullptr for a flag
    };
    const Present present[] = {
        {Capability::am, nullptr},
        {Capability::xenl, nullptr},
        {Capability::cup, "\x1b[%i%p1%d;%p2%dH"},
        {Capability::cr, "\r"},
        {Capability::sgr0, "\x1b[0m"},
        {Capability::kmous, "\x1b[M"},
    };
    for (const CapabilityRow& row : kCapabilities) {
        SCOPED_TRACE(row.name);
        const Present* found = nullptr;
        for (const Present& each : present)
            if (each.capability == row.id) found = &each;
        if (row.kind == CapabilityKind::flag) {
            EXPECT_EQ(entry.flag(row.id), found != nullptr);
            EXPECT_EQ(entry.string(row.id), nullptr);
            continue;
        }
        EXPECT_FALSE(entry.flag(row.id));
        if (found == nullptr) {
            EXPECT_EQ(entry.string(row.id), nullptr);
            EXPECT_TRUE(entry.view(row.id).empty());
        } else {
            ASSERT_NE(entry.string(row.id), nullptr);
            EXPECT_EQ(std::string(entry.string(row.id)), found->text);
            EXPECT_EQ(entry.view(row.id), found->text);
        }
    }
}

}  // namespace
