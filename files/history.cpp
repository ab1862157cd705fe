#include "files/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "files/descriptor.h"
#include "files/file_reads.h"
#include "files/replacement.h"
#include "platform/posix/write_all.h"
#include "platform/sha256.h"

namespace {

constexpr char kFirstLine[] = "quelm history 1";
constexpr char kIndex[] = "index";
constexpr char kLock[] = "lock";
// The folders between the state folder and the save files' folders.
constexpr const char* kHistoryFolders[] = {"quelm", "history"};
// Far more than 100 rows of the longest names take.
constexpr std::size_t kLongestIndex = std::size_t{4} << 20;
constexpr char kNoLink[] = "a link, which the history does not follow";

bool isDigest(std::string_view name) {
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string escapedName(const std::string& name) {
    std::string text;
    for (char c : name) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\t')
            text += "\\t";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text;
}

std::string unescapedName(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            name += text[i];
            continue;
        }
        const char next = text[++i];
        name += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return name;
}

template <class Number>
bool numberOf(std::string_view text, Number& into) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), into);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// One row of the index, or nothing when the line is not one.
std::optional<Generation> rowOfLine(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        std::size_t tab = line.find('\t', at);
        if (fields.size() == 5 || tab == std::string_view::npos) {
            fields.push_back(line.substr(at));
            break;
        }
        fields.push_back(line.substr(at, tab - at));
        at = tab + 1;
    }
    if (fields.size() != 6) return std::nullopt;
    Generation row;
    const auto maker = std::find(std::begin(MadeByNames), std::end(MadeByNames), fields[1]);
    if (!numberOf(fields[0], row.time) || maker == std::end(MadeByNames) ||
        (fields[2] != "0" && fields[2] != "1") || !numberOf(fields[3], row.length) ||
        !isDigest(fields[4]) || fields[5].empty())
        return std::nullopt;
    row.madeBy = static_cast<MadeBy>(maker - std::begin(MadeByNames));
    row.merged = fields[2] == "1";
    row.sha256 = fields[4];
    row.path = unescapedName(fields[5]);
    return row;
}

// Drops the rows, newest first, beyond the bound, and numbers the rest
// from 1: as the index is read and as a row is added.
void keepNewest(std::vector<Generation>& newestFirst) {
    if (newestFirst.size() > static_cast<std::size_t>(kMostGenerations))
        newestFirst.resize(kMostGenerations);
    for (std::size_t i = 0; i < newestFirst.size(); ++i)
        newestFirst[i].number = static_cast<int>(i + 1);
}

// Waits for the lock on `fd` up to ten seconds; a signal held by `hold`
// ends the wait. A file system without locks is used unlocked: the save
// file's own lock still keeps two saves of one file apart.
std::string lockWithin(int fd, int how, SignalHold* hold) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0) return {};
        if (errno != EWOULDBLOCK && errno != EINTR) return {};
        if (std::chrono::steady_clock::now() > deadline) return "locked by another program";
        const auto pause = std::chrono::milliseconds(5);
        if (hold != nullptr) {
            if (hold->waitFor(pause) != 0) return "ended while waiting for its lock";
        } else {
            std::this_thread::sleep_for(pause);
        }
    }
}

// The state folder, created where it is missing (each folder made 0700, as
// the XDG rules ask) when `create`. It is the user's own setting, so links
// on its way are followed; nothing below it follows one. -1 with `reason`
// empty when it is missing and not to be created.
int openStateHome(const std::string& path, bool create, std::string& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENOENT || !create) {
        if (errno != ENOENT) reason = path + ": " + why(errno);
        return -1;
    }
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = part + ": " + why(errno);
            return -1;
        }
    }
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) reason = path + ": " + why(errno);
    return fd;
}

// A folder of the history in `dir`: made (0700) when missing and `create`,
// opened without following a link, the user's own, and 0700 whatever the
// umask made it. -1 with `reason` empty when it is missing and not to be
// created.
Fd ourFolder(int dir, const std::string& name, bool create, const std::string& where,
             std::string& reason) {
    if (create && ::mkdirat(dir, name.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = where + ": " + why(errno);
        return {};
    }
    Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        struct stat st;
        if ((error == ELOOP || error == ENOTDIR) &&
            ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            reason = where + ": " + kNoLink;
        else if (error != ENOENT || create)
            reason = where + ": " + (error == ENOTDIR ? "not a folder" : why(error));
        return {};
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        reason = where + ": " + why(errno);
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        reason = where + ": another user's folder";
        return {};
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        reason = where + ": " + why(errno);
        return {};
    }
    return fd;
}

// Reads a whole regular file of the history that `fd` holds open, up to
// `capacity` bytes and one more (so that a longer one shows).
std::optional<std::vector<std::uint8_t>> readWhole(int fd, std::size_t capacity) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::vector<std::uint8_t> bytes(capacity + 1);
    std::optional<std::size_t> got = readFrom(fd, bytes.data(), bytes.size());
    if (!got) return std::nullopt;
    bytes.resize(*got);
    return bytes;
}

// Writes `bytes` as `name` in the folder `dir`: a temporary file of the
// user's alone (0600), synced, renamed into place (a link of that name is
// replaced, not followed), and the folder synced. An empty result is a go.
std::string writeIn(int dir, const std::string& name, std::span<const std::uint8_t> bytes) {
    Fd fd;
    std::string temp;
    for (int tries = 0; !fd.valid() && tries < 100; ++tries) {
        temp = temporaryNameFor(name);
        fd.reset(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600));
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid()) return why(errno);
    std::string reason;
    if (::fchmod(fd.get(), 0600) != 0 || !writeAll(fd.get(), bytes.data(), bytes.size()) ||
        ::fsync(fd.get()) != 0 || ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        reason = why(errno ? errno : EIO);
        ::unlinkat(dir, temp.c_str(), 0);
        return reason;
    }
    // File systems that cannot sync a folder say EINVAL.
    if (::fsync(dir) != 0 && errno != EINVAL) return why(errno);
    return {};
}

}  // namespace

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : sha256(bytes)) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

HistoryPlace historyPlaceFromEnvironment() {
    const char* off = std::getenv("QUELM_HISTORY");
    if (off != nullptr && std::string_view(off) == "0") return {};
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return {state, {}};
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return {std::string(home) + "/.local/state", {}};
    return {{}, "HOME is not set to a folder, so there is no history folder"};
}

std::string historyKeyOf(const Target& file) {
    std::string folder;
    std::vector<char> text(PATH_MAX);
    ssize_t n = ::readlink(procSelfFd(file.folder()).c_str(), text.data(), text.size());
    if (n > 0 && static_cast<std::size_t>(n) < text.size() && text[0] == '/') {
        folder.assign(text.data(), static_cast<std::size_t>(n));
    } else {
        // Without /proc: the folder's name as the walk went, resolved.
        const std::string& landing = file.landing();
        const std::size_t slash = landing.rfind('/');
        const std::string up = slash == std::string::npos ? "." : landing.substr(0, slash + 1);
        if (char* real = ::realpath(up.c_str(), nullptr)) {
            folder = real;
            std::free(real);
        } else {
            folder = up;
        }
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + file.entry();
}

std::string historyKeyOf(const std::string& path) {
    Target file(path);
    if (file.resolve().empty()) return historyKeyOf(file);
    // A path that cannot be walked: made absolute as it stands.
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> here(PATH_MAX);
    if (::getcwd(here.data(), here.size()) == nullptr) return path;
    return std::string(here.data()) + "/" + path;
}

std::string HistoryFolder::open(const HistoryPlace& place, const std::string& key, Use use,
                                SignalHold* hold) {
    const bool create = use == Use::Change;
    std::string reason;
    Fd dir(openStateHome(place.stateHome, create, reason));
    std::string where = place.stateHome;
    const std::string name =
        sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
    std::vector<std::string> names(std::begin(kHistoryFolders), std::end(kHistoryFolders));
    names.push_back(name);
    for (const std::string& folder : names) {
        if (!dir.valid()) return reason;  // empty: nothing there to read
        where += "/" + folder;
        dir = ourFolder(dir.get(), folder, create, where, reason);
    }
    if (!dir.valid()) return reason;
    where_ = where;
    const int flags = create ? O_RDWR | O_CREAT : O_RDONLY;
    lock_.reset(::openat(dir.get(), kLock, flags | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock_.valid() && (create || errno != ENOENT))
        return failure(kLock, errno == ELOOP ? kNoLink : why(errno));
    if (lock_.valid()) {
        if (create) ::fchmod(lock_.get(), 0600);
        reason = lockWithin(lock_.get(), create ? LOCK_EX : LOCK_SH, hold);
        if (!reason.empty()) return where_ + ": " + reason;
    }
    folder_ = std::move(dir);
    return readIndex();
}

std::string HistoryFolder::failure(const std::string& name, const std::string& what) const {
    return where_ + "/" + name + ": " + what;
}

std::string HistoryFolder::readIndex() {
    rows_.clear();
    Fd fd(::openat(folder_.get(), kIndex, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) return {};
        return failure(kIndex, errno == ELOOP ? kNoLink : why(errno));
    }
    std::optional<std::vector<std::uint8_t>> text = readWhole(fd.get(), kLongestIndex);
    if (!text) return failure(kIndex, "not a regular file, or unreadable");
    rows_ = rowsOfIndex(std::string(text->begin(), text->end()));
    return {};
}

std::vector<Generation> rowsOfIndex(const std::string& text) {
    std::vector<Generation> rows;
    std::size_t at = text.find('\n');
    if (at == std::string::npos || text.compare(0, at, kFirstLine) != 0) return rows;
    for (++at; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (std::optional<Generation> row = rowOfLine(std::string_view(text).substr(at, end - at)))
            rows.push_back(std::move(*row));
        at = end + 1;
    }
    std::reverse(rows.begin(), rows.end());
    keepNewest(rows);
    return rows;
}

std::string indexText(const std::vector<Generation>& newestFirst) {
    std::string text = std::string(kFirstLine) + "\n";
    for (auto row = newestFirst.rbegin(); row != newestFirst.rend(); ++row)
        text += std::to_string(row->time) + "\t" + madeByName(row->madeBy) + "\t" +
                (row->merged ? "1" : "0") + "\t" + std::to_string(row->length) + "\t" +
                row->sha256 + "\t" + escapedName(row->path) + "\n";
    return text;
}

std::string HistoryFolder::storeContent(std::span<const std::uint8_t> bytes, std::string& digest) {
    digest = sha256Hex(bytes);
    // Identical contents are stored once: a file of that name that holds
    // exactly these bytes stays.
    Fd held(::openat(folder_.get(), digest.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (held.valid()) {
        std::optional<std::vector<std::uint8_t>> there = readWhole(held.get(), bytes.size());
        struct stat st;
        if (there && std::equal(there->begin(), there->end(), bytes.begin(), bytes.end()) &&
            ::fstat(held.get(), &st) == 0 && st.st_uid == ::geteuid() &&
            ((st.st_mode & 07777) == 0600 || ::fchmod(held.get(), 0600) == 0))
            return {};
    }
    std::string reason = writeIn(folder_.get(), digest, bytes);
    return reason.empty() ? reason : failure(digest, reason);
}

std::string HistoryFolder::addRow(Generation row) {
    rows_.insert(rows_.begin(), std::move(row));
    keepNewest(rows_);
    const std::string text = indexText(rows_);
    std::string reason =
        writeIn(folder_.get(), kIndex,
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!reason.empty()) return failure(kIndex, reason);
    removeUnnamed();
    return {};
}

void HistoryFolder::removeUnnamed() const {
    const std::vector<std::string> unnamed = namesIn(folder_.get(), [&](const std::string& name) {
        const bool named = std::any_of(rows_.begin(), rows_.end(),
                                       [&](const Generation& row) { return row.sha256 == name; });
        // Every writer holds the lock, so a temporary file found under it
        // is one that a killed program left.
        const bool leftover = name[0] == '.' && name.find(".quelm-") != std::string::npos;
        return (isDigest(name) && !named) || leftover;
    });
    for (const std::string& name : unnamed) ::unlinkat(folder_.get(), name.c_str(), 0);
}

GenerationRead HistoryFolder::read(int number) const {
    GenerationRead result;
    const int count = static_cast<int>(rows_.size());
    if (number < 1 || number > count) {
        result.trouble = "no generation " + std::to_string(number) + ": there " +
                         (count == 1 ? "is 1" : "are " + std::to_string(count));
        return result;
    }
    result.generation = rows_[static_cast<std::size_t>(number - 1)];
    const Generation& row = result.generation;
    Fd fd(::openat(folder_.get(), row.sha256.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        result.trouble = failure(row.sha256, why(errno));
        return result;
    }
    std::optional<std::vector<std::uint8_t>> bytes = readWhole(fd.get(), row.length);
    if (!bytes || bytes->size() != row.length || sha256Hex(*bytes) != row.sha256) {
        result.trouble = failure(row.sha256, "damaged: not the bytes its row names");
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

std::int64_t historyTimeNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string ReplacedGeneration::store(const HistoryPlace& place, const std::string& key,
                                      std::span<const std::uint8_t> bytes, const HistoryMark& mark,
                                      SignalHold& hold) {
    if (place.off()) return {};
    if (!place.missing.empty()) return place.missing;
    row_ = Generation{};
    row_.madeBy = mark.madeBy;
    row_.merged = mark.merged;
    row_.length = bytes.size();
    row_.path = key;
    std::string reason = folder_.open(place, row_.path, HistoryFolder::Use::Change, &hold);
    if (reason.empty()) reason = folder_.storeContent(bytes, row_.sha256);
    stored_ = reason.empty();
    return reason;
}

std::string ReplacedGeneration::list() {
    if (!stored_) return {};
    stored_ = false;
    row_.time = historyTimeNow();
    return folder_.addRow(row_);
}
