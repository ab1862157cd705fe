// In-process costs of the editor's work, on the in-memory screen and an
// in-memory file layer: loading, drawing, single keys and a long session.
// Keys are DOS key codes, as the front ends hand them on ("\0P" is Down).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen_console.h"
#include "runstate/run_state.h"
#include "savedata/save_file.h"
#include "savedata/series_list.h"
#include "screens/frame_summary.h"
#include "screens/pilot_display.h"
#include "tests/key_input.h"
#include "tests/memory_files.h"
#include "tests/run_to_end.h"
#include "textmodes/import.h"

namespace {

const std::string kSavePath = "DEMO.WLD";
const std::vector<std::string> kWords = {"quelm", "DEMO.WLD"};

// F10 and the answer to "Changes will be lost, Exit?", which the demo file's
// load-time trim of a series list makes the editor ask.
const std::string kQuit = kF10 + "Y";

// The demo save file of tools/make_demo_save, made once per run of the bench.
std::vector<std::uint8_t> demoBytes() {
    char pattern[] = "/tmp/quelm-bench-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (folder == nullptr) throw std::runtime_error("cannot make a temporary folder");
    std::string file = std::string(folder) + "/DEMO.WLD";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(QUELM_DEMO_TOOL, QUELM_DEMO_TOOL, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(folder);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.empty())
        throw std::runtime_error("make_demo_save failed");
    return bytes;
}

const std::vector<std::uint8_t>& demoFile() {
    static const std::vector<std::uint8_t> bytes = demoBytes();
    return bytes;
}

// The file layer in memory, holding the demo file.
fixture::MemoryFiles demoFiles() {
    fixture::MemoryFiles files;
    files.files[kSavePath] = demoFile();
    return files;
}

// A console whose keys are timed one step at a time: after a lead-in that
// brings the editor to the screen under test, each iteration of the
// benchmark is one step of `steps`, taken in turn. The editor asking for the
// key after a step means the step has been answered in full, so that is where
// the iteration ends. When the benchmark has enough iterations the keys run
// out, which ends the run through the editor's fatal "keyboard ended" path.
class SteppedKeys : public ScreenConsole {
  public:
    SteppedKeys(benchmark::State& state, std::string leadIn, std::vector<std::string> steps)
        : state_(state), pending_(std::move(leadIn)), steps_(std::move(steps)) {}

    int readKey() override {
        if (next_ < pending_.size()) return static_cast<unsigned char>(pending_[next_++]);
        if (done_ || !state_.KeepRunning()) {
            done_ = true;
            return kNoMoreKeys;
        }
        pending_ = steps_[step_++ % steps_.size()];
        next_ = 1;
        return static_cast<unsigned char>(pending_[0]);
    }

  private:
    benchmark::State& state_;
    std::string pending_;
    std::size_t next_ = 0;
    std::vector<std::string> steps_;
    std::size_t step_ = 0;
    bool done_ = false;
};

// Runs the editor on the demo file until it ends or its keys do; true for
// a regular end.
bool runEditor(Console& con) {
    RunState state;
    fixture::MemoryFiles files = demoFiles();
    // A fatal end is the keys running out: the end of every stepped run.
    return !fixture::runToEnd(state, con, files, kWords).fatal;
}

// The state of a run just after start-up: loaded, frame drawn, normalised.
RunState loadedState(Console& con) {
    RunState state;
    fixture::MemoryFiles files = demoFiles();
    state.savePath = kSavePath;
    if (!loadSaveFile(files, kSavePath, state.workImage, state.pristineImage))
        throw std::runtime_error("demo file not loaded");
    drawFrame(state, con);
    normaliseSeriesLists(state.workImage);
    return state;
}

// Shows the time per key beside the time per iteration.
void perKey(benchmark::State& bench, std::size_t keysPerIteration) {
    bench.counters["per_key"] = benchmark::Counter(
        static_cast<double>(keysPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void loadAndNormalise(benchmark::State& bench) {
    fixture::MemoryFiles files = demoFiles();
    RunState state;
    for (auto _ : bench) {
        loadSaveFile(files, kSavePath, state.workImage, state.pristineImage);
        benchmark::DoNotOptimize(normaliseSeriesLists(state.workImage));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(loadAndNormalise);

void drawSummaryScreen(benchmark::State& bench) {
    MemoryConsole con;
    RunState state = loadedState(con);
    for (auto _ : bench) {
        drawSummary(state, con);
        benchmark::DoNotOptimize(con.screen().bytes());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(drawSummaryScreen);

// The whole run of "start, draw the summary, F10" without the process.
void startDrawSummaryQuit(benchmark::State& bench) {
    for (auto _ : bench) {
        MemoryConsole con(kQuit);
        if (!runEditor(con)) bench.SkipWithError("the run did not end with F10");
        benchmark::DoNotOptimize(con.screen().bytes());
    }
}
BENCHMARK(startDrawSummaryQuit);

// One key on the summary: the highlight moves between two lines.
void summaryCursorMove(benchmark::State& bench) {
    SteppedKeys con(bench, "", {kDown, kUp});
    runEditor(con);
    perKey(bench, 1);
}
BENCHMARK(summaryCursorMove);

bool demoGameEmpty(int game) {
    return demoFile()[static_cast<std::size_t>(game) * kSlotSize] == kEmptyMark;
}

// A fixed pseudo-random session over the summary and the pilot display:
// visits of a game, each a run of pilot display keys (cursor moves, edits,
// paging, a digit, help and the last-mission view) ended by ESC, with
// summary keys in between, then F10. Exactly `count` keys, an extended key
// counting as one. The game on the display is followed, so that F2 and its
// ESC go only to a full game: on an empty one F2 returns at once and the ESC
// would leave the display.
std::string mixedKeys(std::size_t count) {
    enum Kind { Plain, Help, View, Next, Previous, Digit };
    struct PilotKey {
        std::string keys;
        Kind kind;
    };
    const PilotKey pilotKeys[] = {
        {kDown, Plain},     {kUp, Plain},       {kRight, Plain}, {kLeft, Plain},    {kDown, Plain},
        {kUp, Plain},       {kRight, Plain},    {kLeft, Plain},  {"+", Plain},      {"-", Plain},
        {"*", Plain},       {"/", Plain},       {kPgDn, Next},   {kPgUp, Previous}, {"", Digit},
        {kF1 + kEsc, Help}, {kF2 + kEsc, View},
    };
    const std::string summaryKeys[] = {kDown, kUp};
    std::string keys;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % range);
    };
    std::size_t made = 0;
    while (made + 2 < count) {
        int game = next(kSlotCount);
        keys += summaryKeys[next(2)];
        keys += static_cast<char>('0' + game);
        made += 2;
        for (int n = 10 + next(30); n > 0 && made + 2 < count; --n) {
            const PilotKey& key = pilotKeys[next(std::size(pilotKeys))];
            if (key.kind == View && demoGameEmpty(game)) continue;
            if (key.kind == Digit) {
                game = next(kSlotCount);
                keys += static_cast<char>('0' + game);
            } else {
                keys += key.keys;
            }
            if (key.kind == Next) game = std::min(game + 1, kSlotCount - 1);
            if (key.kind == Previous) game = std::max(game - 1, 0);
            made += key.kind == Help || key.kind == View ? 2 : 1;
        }
        keys += kEsc;
        ++made;
    }
    for (; made < count; ++made) keys += summaryKeys[next(2)];
    return keys + kQuit;
}

constexpr std::size_t kSessionKeys = 10000;

void headlessSession(benchmark::State& bench) {
    const std::string keys = mixedKeys(kSessionKeys);
    for (auto _ : bench) {
        MemoryConsole con(keys);
        if (!runEditor(con) || con.keysLeft() > 1)
            bench.SkipWithError("the session did not end with its last keys");
        benchmark::DoNotOptimize(con.screen().bytes());
    }
    perKey(bench, kSessionKeys);
}
BENCHMARK(headlessSession)->Unit(benchmark::kMicrosecond);

void drawPilotDisplayScreen(benchmark::State& bench) {
    MemoryConsole con;
    RunState state = loadedState(con);
    for (auto _ : bench) {
        drawPilotDisplay(state, con, 1, 0, 0);
        benchmark::DoNotOptimize(con.screen().bytes());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(drawPilotDisplayScreen);

// One cursor move on the pilot display of game 1: between the campaign and
// the series fields, each move redrawing the two fields concerned.
void pilotCursorMove(benchmark::State& bench) {
    SteppedKeys con(bench, "1", {kDown, kUp});
    runEditor(con);
    perKey(bench, 1);
}
BENCHMARK(pilotCursorMove);

// One edit: the kills of roster row 1 stepped up and down again.
void pilotEdit(benchmark::State& bench) {
    SteppedKeys con(bench, "1" + kRight + kRight + kRight + kRight + kRight + kDown, {"+", "-"});
    runEditor(con);
    perKey(bench, 1);
}
BENCHMARK(pilotEdit);

// PgDn and PgUp between games 0 and 1: the whole display each time.
void pilotGameChange(benchmark::State& bench) {
    SteppedKeys con(bench, "0", {kPgDn, kPgUp});
    runEditor(con);
    perKey(bench, 1);
}
BENCHMARK(pilotGameChange);

// --import's reading and checking of a document, which must take time in
// proportion to the document, whatever its shape: N empty objects in the
// games array (each refused, having no slot), and one game of N keys (each
// refused, being no field). The complexity line fits the times to N.
std::string repeatedDocument(const std::string& head, const std::string& item, std::size_t count,
                             const std::string& tail) {
    std::string doc = head;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) doc += ", ";
        doc += item == "key" ? "\"k" + std::to_string(i) + "\": 0" : item;
    }
    return doc + tail;
}

void importDocument(benchmark::State& bench, const std::string& doc) {
    fixture::MemoryFiles files = demoFiles();
    SaveImage image, pristine;
    if (!loadSaveFile(files, kSavePath, image, pristine))
        throw std::runtime_error("demo file not loaded");
    for (auto _ : bench) benchmark::DoNotOptimize(applyPatch(image, doc));
    bench.SetComplexityN(bench.range(0));
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * doc.size()));
}

void importEmptyObjects(benchmark::State& bench) {
    importDocument(bench, repeatedDocument("{\"games\": [", "{}",
                                           static_cast<std::size_t>(bench.range(0)), "]}"));
}
BENCHMARK(importEmptyObjects)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void importKeysOfOneGame(benchmark::State& bench) {
    importDocument(bench, repeatedDocument("{\"games\": [{\"slot\": 0, ", "key",
                                           static_cast<std::size_t>(bench.range(0)), "}]}"));
}
BENCHMARK(importKeysOfOneGame)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
