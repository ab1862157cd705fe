#include "files/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>

std::string SaveLock::take(Target& save, SignalHold& hold, const std::function<bool()>& refused) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (refused()) return save.failure("locked by another program");
        std::string reason = save.resolve();
        if (!reason.empty() || !save.existed()) return reason;
        // A FIFO or a device is never opened: neither can block the
        // editor or act on being opened.
        if (!S_ISREG(save.old().st_mode)) return save.failure("not a regular file");
        fd_.reset(save.reopen(O_RDONLY));
        if (!fd_.valid())
            return save.failure(errno == ESTALE ? "changed while it was checked" : why(errno));
        int locked = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
        if (locked != 0 && errno != EWOULDBLOCK && errno != EINTR) {
            // A file system without locks: the comparison still guards it.
            return {};
        }
        // The holder may have replaced the file meanwhile: the lock must
        // be on the file its name gives now.
        if (locked == 0 && save.stillNamed()) return {};
        fd_.reset();
        if (std::chrono::steady_clock::now() > deadline)
            return save.failure("locked by another program");
        if (hold.waitFor(std::chrono::milliseconds(5)) != 0)
            return save.failure("ended while waiting for another program's lock");
    }
}
