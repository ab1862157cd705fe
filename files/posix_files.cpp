// A save, step by step: the lock and the comparison with what was read,
// every check of both files, the permissions they are to have, each file
// staged, the last look at the save file, then each file put in place by
// exchange, the backup first, and a look at the file the save file
// replaced.
#include "files/posix_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "files/file_reads.h"
#include "files/history.h"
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

// Whether the save file, open as `fd`, still reads as `expected`; else
// what it reads now, in `found`. One byte past the expected length tells a
// longer file; only such a file is read again to the whole capacity, to be
// reported. An empty result is a go; otherwise the reason the file could
// not be read.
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

// What a look at the save file found.
enum class Look {
    Unchanged,  // the file the lock holds, reading exactly `expected`
    Changed,    // written or replaced since it was read: `found` holds what it reads now
    Failed,     // it could not be looked at: the reason says why
};

// Compares the file open as `fd` (-1: it could not be opened) with what the
// save expects.
Look lookAt(const SaveRequest& request, int fd, std::vector<std::uint8_t>& found,
            std::string& reason) {
    if (fd < 0) {
        reason = request.savePath + ": " + why(errno);
        return Look::Failed;
    }
    bool changed = false;
    reason = compareWithDisk(request, fd, changed, found);
    if (!reason.empty()) return Look::Failed;
    return changed ? Look::Changed : Look::Unchanged;
}

// The last look at the save file before anything is put in place, after
// both files are written and synced, under the lock: the game may have
// written it in place, or put another file in its place, since it was
// first compared. Its name must still give the file the lock holds, and
// that file must read, whole, as expected. Unchanged, the save file holds
// `request.expected` byte for byte.
Look lastLook(const SaveRequest& request, const Target& save, const SaveLock& lock,
              std::vector<std::uint8_t>& found, std::string& reason) {
    if (!save.stillNamed()) {
        Fd now(save.openByName());
        if (!now.valid() && errno == ENOENT) {
            reason = save.failure("changed while it was checked");
            return Look::Failed;
        }
        return lookAt(request, now.get(), found, reason) == Look::Failed ? Look::Failed
                                                                         : Look::Changed;
    }
    return lookAt(request, lock.fd(), found, reason);
}

// The look once the new save file is in place by exchange: what came out
// of the save file's place must be the file the lock holds (a file the game
// renamed into place meanwhile is not), and, read through the lock's
// descriptor and not by name, it must still read as expected (a write the
// game made in place meanwhile).
Look lookAtReplaced(const SaveRequest& request, const Replacement& saveFile, const SaveLock& lock,
                    std::vector<std::uint8_t>& found, std::string& reason) {
    struct stat held;
    if (::fstat(lock.fd(), &held) != 0) {
        reason = request.savePath + ": " + why(errno);
        return Look::Failed;
    }
    if (!saveFile.displacedIs(held)) {
        Fd other(saveFile.openDisplaced());
        return lookAt(request, other.get(), found, reason) == Look::Failed ? Look::Failed
                                                                           : Look::Changed;
    }
    return lookAt(request, lock.fd(), found, reason);
}

// A file replaced whole keeps its owner and bits, and carries its access
// control list and extended attributes, read from the lock's descriptor; a
// new one has the bits the umask leaves.
Permissions keptPermissions(const Target& file, const SaveLock& lock) {
    Permissions perms;
    if (!file.existed()) {
        perms.mode = 0666 & ~currentUmask();
        return perms;
    }
    perms.mode = file.old().st_mode & 07777;
    perms.owner = std::pair(file.old().st_uid, file.old().st_gid);
    if (lock.present()) perms.carryFrom = lock.fd();
    return perms;
}

// A replaced save file keeps its owner and bits (keptPermissions). The
// backup is owned like the save file and has its bits, whoever owned the
// file it replaces, so that nobody reads or writes it who may not read or
// write the save file; where its group cannot be given, it has no group
// bits. An old backup of the save file's owner and group keeps any bits it
// lacked. Both carry the save file's access control list and extended
// attributes, read from the lock's descriptor. A save file that was read
// and has vanished since is made anew as it was when read, owner and group
// where the user may give them, and so is its backup; one never read gets
// the umask's bits.
std::pair<Permissions, Permissions> permissionsFor(const Target& save, const Target& backup,
                                                   const SaveLock& lock,
                                                   const struct stat* asRead) {
    Permissions savePerms, backupPerms;
    if (save.existed()) {
        const struct stat& old = save.old();
        savePerms = keptPermissions(save, lock);
        backupPerms.mode = savePerms.mode;
        backupPerms.ownerIfAllowed = std::pair(old.st_uid, old.st_gid);
        if (backup.existed() && S_ISREG(backup.old().st_mode) && sameOwner(backup.old(), old))
            backupPerms.mode &= backup.old().st_mode | 07000;
        backupPerms.carryFrom = savePerms.carryFrom;
    } else if (asRead != nullptr) {
        savePerms.mode = backupPerms.mode = asRead->st_mode & 07777;
        savePerms.ownerIfAllowed = backupPerms.ownerIfAllowed =
            std::pair(asRead->st_uid, asRead->st_gid);
    } else {
        savePerms = backupPerms = keptPermissions(save, lock);  // the umask's bits
    }
    return {savePerms, backupPerms};
}

// How many names the save file open as `fd` has besides its own and the
// backup's.
unsigned otherNamesOf(int fd, const Target& backup) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_nlink < 1) return 0;
    unsigned others = static_cast<unsigned>(st.st_nlink - 1);
    if (others > 0 && backup.existed() && sameFile(backup.old(), st)) --others;
    return others;
}

}  // namespace

bool PosixFileAccess::missing(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

SaveReport PosixFileAccess::saveFiles(const SaveRequest& request) {
    SignalHold hold;
    SaveReport report;
    // The file the save replaces, kept in the history (below); listed as a
    // generation once the save file's place holds the new data, however the
    // save ends.
    ReplacedGeneration generation;
    auto finish = [&](SaveOutcome outcome) {
        report.outcome = outcome;
        if (outcome != SaveOutcome::Saved) {
            report.otherNames = 0;
            report.vanished = false;
        }
        if (report.save != FileState::AsBefore && report.historyTrouble.empty())
            report.historyTrouble = generation.list();
        // Said after the run, so looked at as the run ends.
        if (outcome == SaveOutcome::NotSaved && report.backup == FileState::AsBefore)
            report.backupMissing = missing(request.backupPath);
        report.heldSignal = hold.release();
        return report;
    };

    Target save(request.savePath);
    SaveLock lock;
    report.reason = lock.take(save, hold, [&] { return fails(FileStep::Lock, request.savePath); });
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
    // A link where the backup goes is replaced, never written through.
    Target backup(request.backupPath, LastLink::Replaced);
    report.reason = backup.resolve();
    for (const Target* t : {&backup, &save})
        if (report.reason.empty()) report.reason = t->check();
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);
    Replacement backupFile(backup), saveFile(save);
    // A backup that is the save file under another name, through a link,
    // would take the edits and lose the file it keeps. A save file named as
    // its own backup is written twice, as asked; a hard link is a file of
    // its own once the backup replaces it.
    const bool ownBackup = backup.sameLanding(save);
    if (ownBackup) {
        if (request.backupPath != request.savePath) {
            report.reason = backup.failure("the same file as " + request.savePath +
                                           " through a link, so it cannot keep it");
            return finish(SaveOutcome::NotSaved);
        }
        saveFile.willReplace();
    }
    backupFile.removeLeftovers();
    saveFile.removeLeftovers();

    const auto read = readModes_.find(request.savePath);
    const struct stat* asRead = read == readModes_.end() ? nullptr : &read->second;
    const auto [savePerms, backupPerms] = permissionsFor(save, backup, lock, asRead);
    auto stepFails = [this](const Target& t) {
        return [this, &t](FileStep step) { return fails(step, t.landing()); };
    };
    report.reason = backupFile.stage(request.backupData, backupPerms, stepFails(backup));
    if (report.reason.empty())
        report.reason = saveFile.stage(request.saveData, savePerms, stepFails(save));
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);

    std::vector<std::uint8_t> found;
    if (lock.present()) {
        switch (lastLook(request, save, lock, found, report.reason)) {
            case Look::Unchanged:
                break;
            case Look::Changed:
                report.found = std::move(found);
                return finish(SaveOutcome::ChangedOnDisk);
            case Look::Failed:
                return finish(SaveOutcome::NotSaved);
        }
    }

    if (lock.present()) report.otherNames = otherNamesOf(lock.fd(), backup);
    report.vanished = !save.existed() && asRead != nullptr;
    // The file about to be replaced, as the last look saw it, is kept in
    // the history before the backup is placed; it is listed there only once
    // the save file is replaced. A history that cannot be written does not
    // stop the save; one that is off is not asked (its key would cost a
    // look at the folder for nothing).
    if (request.history && lock.present() && !history_.off())
        report.historyTrouble = generation.store(history_, historyKeyOf(save), request.expected,
                                                 *request.history, hold);

    // The backup first. Each file is put in place by exchange where the
    // file system allows it, so that a change found once the save file's
    // name holds the new file can still be undone: the save file exchanges
    // only where the backup can be taken back too. A save file that is its
    // own backup is looked at once the backup has taken its place.
    std::string lookFailed;
    auto takeBack = [&](Look look) {
        if (!saveFile.putBack(report.reason)) return finish(SaveOutcome::NotSaved);
        report.save = FileState::AsBefore;
        if (!backupFile.putBack(report.reason)) return finish(SaveOutcome::NotSaved);
        report.backup = FileState::AsBefore;
        if (look == Look::Failed) {
            report.reason = lookFailed;
            return finish(SaveOutcome::NotSaved);
        }
        // The game's write wins, and the caller asks again.
        report.reason.clear();
        report.found = std::move(found);
        return finish(SaveOutcome::ChangedOnDisk);
    };
    auto looksChanged = [&](const Replacement& displacing) {
        if (!lock.present() || !displacing.exchanged()) return Look::Unchanged;
        return lookAtReplaced(request, displacing, lock, found, lookFailed);
    };
    if (!backupFile.put(true, stepFails(backup), report.reason))
        return finish(SaveOutcome::NotSaved);
    report.backup = backupFile.synced(stepFails(backup), report.reason);
    if (ownBackup)
        if (Look look = looksChanged(backupFile); look != Look::Unchanged) return takeBack(look);
    if (report.backup != FileState::Replaced) return finish(SaveOutcome::NotSaved);
    if (!saveFile.put(!ownBackup && backupFile.canPutBack(), stepFails(save), report.reason))
        return finish(SaveOutcome::NotSaved);
    report.save = saveFile.synced(stepFails(save), report.reason);
    if (!ownBackup)
        if (Look look = looksChanged(saveFile); look != Look::Unchanged) return takeBack(look);
    if (report.save != FileState::Replaced) return finish(SaveOutcome::NotSaved);
    return finish(SaveOutcome::Saved);
}

ReplaceReport PosixFileAccess::replaceFile(const ReplaceRequest& request) {
    SignalHold hold;
    ReplaceReport report;
    auto finish = [&] {
        report.heldSignal = hold.release();
        return report;
    };
    // Walked, locked and checked as a save file, so that it is not written
    // under another editor's save of it, nor anywhere a save would refuse.
    Target file(request.path);
    SaveLock lock;
    report.reason = lock.take(file, hold, [&] { return fails(FileStep::Lock, request.path); });
    if (report.reason.empty()) report.reason = file.check();
    if (!report.reason.empty()) return finish();
    Replacement replacement(file);
    replacement.removeLeftovers();
    auto stepFails = [this, &file](FileStep step) { return fails(step, file.landing()); };
    report.reason = replacement.stage(request.data, keptPermissions(file, lock), stepFails);
    if (!report.reason.empty()) return finish();
    report.state = replacement.place(stepFails, report.reason);
    return finish();
}
