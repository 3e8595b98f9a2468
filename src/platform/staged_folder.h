#pragma once
// A folder replaced whole: the new content is built in a staging folder beside the target
// and swapped in with one rename, so a failure (or a killed process) leaves the old folder
// as it was.

#include <filesystem>

#include "base/result.h"

namespace morvask::platform {

// A new, empty folder (mode 0755) in `parent` named `prefix` + a unique suffix; `parent` and
// its missing parents are created. The error is the system's text.
Result<std::filesystem::path> make_staging_folder(const std::filesystem::path& parent, const std::string& prefix);

// Removes what an install that was stopped half-way left in `parent` under `prefix`.
void remove_stale_staging(const std::filesystem::path& parent, const std::string& prefix);

// Puts `fresh` at `target` in one step; the old content (if any) ends up at `fresh`.
Result<void> swap_into_place(const std::filesystem::path& fresh, const std::filesystem::path& target);

// Removes its folder, with everything in it, when it goes out of scope.
struct StagingGuard {
    std::filesystem::path path;
    StagingGuard() = default;
    explicit StagingGuard(std::filesystem::path folder) : path(std::move(folder)) {}
    StagingGuard(const StagingGuard&) = delete;
    StagingGuard& operator=(const StagingGuard&) = delete;
    ~StagingGuard();
};

}  // namespace morvask::platform
