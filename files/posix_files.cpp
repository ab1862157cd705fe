// A save, step by step: the lock and the comparison with what was read,
// every check of both files, the permissions they are to have, then each
// file staged and put in place, the backup first.
#include "files/posix_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "files/file_reads.h"
#include "files/name_lookup.h"
#include "files/path_walk.h"
#include "files/replacement.h"
#include "files/save_lock.h"
#include "platform/posix/ending_signals.h"

namespace {

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool sameOwner(const struct stat& a, const struct stat& b) {
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid;
}

// Whether the save file, held open by the lock, still reads as `expected`;
// else what it reads now, in `found`. One byte past the expected length
// tells a longer file; only such a file is read again to the whole
// capacity, to be reported. An empty result is a go; otherwise the reason
// the file could not be read.
std::string compareWithDisk(const SaveRequest& request, int fd, bool& changed,
                            std::vector<std::uint8_t>& found) {
    std::vector<std::uint8_t> now(std::min(request.expected.size() + 1, request.readCapacity));
    std::optional<std::size_t> got = readFrom(fd, now.data(), now.size());
    if (got && *got == now.size() && now.size() < request.readCapacity) {
        now.resize(request.readCapacity);
        got = readFrom(fd, now.data(), now.size());
    }
    if (!got) return request.savePath + ": " + why(errno);
    now.resize(*got);
    changed = !std::equal(now.begin(), now.end(), request.expected.begin(), request.expected.end());
    if (changed) found = std::move(now);
    return {};
}

// A replaced save file keeps its owner and bits. The backup is owned like
// the save file and has its bits, whoever owned the file it replaces, so
// that nobody reads or writes it who may not read or write the save file;
// where its group cannot be given, it has no group bits. An old backup of
// the save file's owner and group keeps any bits it lacked.
std::pair<Permissions, Permissions> permissionsFor(const Target& save, const Target& backup) {
    Permissions savePerms, backupPerms;
    if (save.existed()) {
        const struct stat& old = save.old();
        savePerms.mode = old.st_mode & 07777;
        savePerms.owner = std::pair(old.st_uid, old.st_gid);
        backupPerms.mode = old.st_mode & 0777;
        backupPerms.ownerIfAllowed = std::pair(old.st_uid, old.st_gid);
        if (backup.existed() && sameOwner(backup.old(), old))
            backupPerms.mode &= backup.old().st_mode;
    } else {
        const mode_t fresh = 0666 & ~currentUmask();
        savePerms.mode = fresh;
        backupPerms.mode = fresh;
    }
    return {savePerms, backupPerms};
}

}  // namespace

SaveReport PosixFileAccess::saveFiles(const SaveRequest& request) {
    SignalHold hold;
    SaveReport report;
    auto finish = [&](SaveOutcome outcome) {
        report.outcome = outcome;
        // Said after the run, so looked at as the run ends.
        if (outcome == SaveOutcome::NotSaved && report.backup == FileState::AsBefore) {
            struct stat st;
            report.backupMissing =
                ::lstat(resolveDosPath(request.backupPath).c_str(), &st) != 0 && errno == ENOENT;
        }
        report.heldSignal = hold.release();
        return report;
    };

    Target save(request.savePath);
    SaveLock lock;
    report.reason = lock.take(save, hold, fails(FileStep::Lock, request.savePath));
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);

    // Someone else (the game, another editor) may have written the file
    // since it was read: then nothing is written here, and the caller asks.
    if (lock.present()) {
        bool changed = false;
        report.reason = compareWithDisk(request, lock.fd(), changed, report.found);
        if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);
        if (changed) return finish(SaveOutcome::ChangedOnDisk);
    }

    // Every check for both files before the first byte of either is written.
    Target backup(request.backupPath);
    report.reason = backup.resolve();
    for (const Target* t : {&backup, &save})
        if (report.reason.empty()) report.reason = t->check();
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);
    Replacement backupFile(backup), saveFile(save);
    // A backup that is the save file under another name, through a link,
    // would take the edits and lose the file it keeps. A save file named as
    // its own backup is written twice, as asked; a hard link is a file of
    // its own once the backup replaces it.
    if (backup.sameLanding(save)) {
        if (request.backupPath != request.savePath) {
            report.reason = backup.failure("the same file as " + request.savePath +
                                           " through a link, so it cannot keep it");
            return finish(SaveOutcome::NotSaved);
        }
        saveFile.willReplace();
    }
    backupFile.removeLeftovers();
    saveFile.removeLeftovers();

    const auto [savePerms, backupPerms] = permissionsFor(save, backup);
    auto stepFails = [this](const Target& t) {
        return [this, &t](FileStep step) { return fails(step, t.landing()); };
    };
    report.reason = backupFile.stage(request.backupData, backupPerms, stepFails(backup));
    if (report.reason.empty())
        report.reason = saveFile.stage(request.saveData, savePerms, stepFails(save));
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);

    report.backup = backupFile.place(stepFails(backup), report.reason);
    if (report.backup != FileState::Replaced) return finish(SaveOutcome::NotSaved);
    report.save = saveFile.place(stepFails(save), report.reason);
    if (report.save != FileState::Replaced) return finish(SaveOutcome::NotSaved);
    return finish(SaveOutcome::Saved);
}
