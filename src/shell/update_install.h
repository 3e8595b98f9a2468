#pragma once
// Installing a verified update archive over this copy: the program and its window module
// are each written beside their target, then a pending mark is written, then both are
// renamed over their targets and the mark removed. A process killed before the mark leaves
// the old build (the staged files are removed at the next start); killed after it, the next
// start finishes the renames, so one whole build is always there.

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"

namespace morvask::shell {

// Where the archive keeps the two files: a `cmake --install` prefix of this build, zipped
// ("bin/morvask_zpk_studio", "lib/morvask_zpk_studio/morvask_native.so").
std::string update_program_member();
std::string update_module_member();

struct UpdateTargets {
    std::filesystem::path program;
    std::filesystem::path window_module;
};

// This copy: the running program and the window module its loader opens.
UpdateTargets running_update_targets();

enum class UpdateInstallStep { ProgramStaged, ModuleStaged, MarkWritten, ModuleReplaced, ProgramReplaced, MarkRemoved };

Result<void> install_update_archive(const std::filesystem::path& archive, const UpdateTargets& targets,
                                    const std::function<void(UpdateInstallStep)>& after_step = {});

// Run at start, before the window module is loaded: finishes an install that was killed
// after its mark, or removes the staged files of one killed before. True when it finished one.
Result<bool> finish_interrupted_update(const UpdateTargets& targets);

}  // namespace morvask::shell
