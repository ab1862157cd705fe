// The save file, open and locked (flock) for the length of a save, so that
// two editors cannot interleave their saves. The new file a save puts in
// its place is locked from the moment it is made (replacement), so a save
// that opens the name once another has put its file there waits as well.
#pragma once

#include <functional>
#include <string>

#include "files/descriptor.h"
#include "files/path_walk.h"
#include "platform/posix/ending_signals.h"

class SaveLock {
  public:
    // Finds the save file (`save`'s walk) and locks it, waiting up to ten
    // seconds for another holder to let go; a signal that ends a run ends
    // the wait at once. `refused`: the test seam, asked before each try;
    // true refuses the lock. An empty result is a go (also when the file is
    // missing); otherwise the reason.
    std::string take(Target& save, SignalHold& hold, const std::function<bool()>& refused);
    // Whether the save file exists and is held open (and locked, where the
    // file system has locks).
    bool present() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

  private:
    Fd fd_;
};
