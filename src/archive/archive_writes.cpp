/*
 * Keeps one mutex and one write counter per archive key in a process-wide map, so writers of the
 * same file queue up and readers can tell whether a write has finished since they last looked. A
 * writer holds the object from take_archive_write_turn for its whole read and replace. The map's
 * own lock covers just the lookup, so waiting for one archive's turn does not hold up work on
 * another.
 */
#include "archive/archive_writes.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "base/file_io.h"

namespace morvask::archive {

struct ArchiveWriteTurn::State {
    std::mutex turn;
    std::atomic<uint64_t> writes{0};
};

namespace {

// One record per archive written in this process; records are never removed, so a count
// never goes back.
struct Registry {
    std::mutex lock;
    std::unordered_map<std::string, std::unique_ptr<ArchiveWriteTurn::State>> archives;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// A lookup that adds nothing, so asking for the count of an archive without a record leaves none
// behind.
ArchiveWriteTurn::State* find_state(const std::string& key) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.archives.find(key);
    return it == r.archives.end() ? nullptr : it->second.get();
}

ArchiveWriteTurn::State& state_for(const std::string& key) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // The state sits behind a pointer, so the returned reference stays valid after the lock is
    // released and when the map rehashes.
    auto& slot = r.archives[key];
    if (!slot) slot = std::make_unique<ArchiveWriteTurn::State>();
    return *slot;
}

}  // namespace

std::string archive_key(const std::string& path) {
    if (path.empty() || path_has_nul(path)) return path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string key(resolved);
        ::free(resolved);
        return key;
    }
    // A new archive: its folder decides.
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? path : canonical.string();
}

ArchiveWriteTurn::ArchiveWriteTurn(State& state) : state_(state) { state_.turn.lock(); }

ArchiveWriteTurn::~ArchiveWriteTurn() {
    // Counted while the turn is still held, so the next writer already finds this write in the
    // count.
    state_.writes.fetch_add(1);
    state_.turn.unlock();
}

std::unique_ptr<ArchiveWriteTurn> take_archive_write_turn(const std::string& path) {
    return std::make_unique<ArchiveWriteTurn>(state_for(archive_key(path)));
}

uint64_t archive_write_count(const std::string& path) {
    const ArchiveWriteTurn::State* state = find_state(archive_key(path));
    return state ? state->writes.load() : 0;
}

}  // namespace morvask::archive
