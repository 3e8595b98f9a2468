#pragma once
// Writers of one archive take turns, and readers learn of every acknowledged write.
//
// Every command that replaces an archive holds the archive's write turn from reading the
// old file to renaming the new one over it, so two writers never both build on the same
// old file (the later rename would drop the other's entry). Turns are keyed by the
// archive's canonical path, so two spellings of one file share a turn.
//
// Each archive also counts its finished writes. The open-archive table and the entry
// cache remember the count from before they read the file and answer nothing read under
// an older count, because a file replaced within one tick of the file-system clock can
// keep its size and times (and even its inode number).

#include <cstdint>
#include <memory>
#include <string>

namespace morvask::archive {

// The archive's key: its canonical path when it (or its folder) resolves, else the text.
std::string archive_key(const std::string& path);

// Held while one writer reads, rebuilds and replaces the archive.
class ArchiveWriteTurn {
public:
    struct State;
    explicit ArchiveWriteTurn(State& state);
    ArchiveWriteTurn(const ArchiveWriteTurn&) = delete;
    ArchiveWriteTurn& operator=(const ArchiveWriteTurn&) = delete;
    // Counts a write (whether or not it succeeded), then lets the next writer in.
    ~ArchiveWriteTurn();

private:
    State& state_;
};

// Waits until no other writer of the archive at `path` is inside.
std::unique_ptr<ArchiveWriteTurn> take_archive_write_turn(const std::string& path);

// The number of writes finished on the archive at `path` in this process.
uint64_t archive_write_count(const std::string& path);

}  // namespace morvask::archive
