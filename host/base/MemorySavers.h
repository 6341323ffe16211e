#pragma once
// The host's memory release before a large step (an external program run), namespace `memorySavers`.

namespace memorySavers {

// Asks every object that can drop rebuildable data to do so. This stand-in keeps no register of such
// objects, so it does nothing. Thread-safe.
inline void saveMemory() {}

}  // namespace memorySavers
