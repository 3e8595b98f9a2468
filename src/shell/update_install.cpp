/*
 * Replaces the program and its window module from an update archive so that an interruption at any
 * step can be recovered. Both files are staged beside their targets and flushed, a mark is
 * written, and then the renames follow. The mark's presence is the one thing
 * finish_interrupted_update goes by: without it the staged files are discarded, with it the
 * remaining renames are carried out. That makes the order of writes, folder syncs and renames
 * matter.
 */
#include "shell/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "base/file_io.h"
#include "base/os_error.h"
#include "platform/zip_reader.h"
#include "shell/window_module.h"

namespace morvask::shell {

namespace fs = std::filesystem;

namespace {

// Lies in the program's folder and means that both staged files were complete when it was written.
constexpr const char* kMarkName = ".morvask-update.pending";

// For "/opt/app/bin/tool" this gives "/opt/app/bin/.tool.update". Staying in the target's folder
// keeps both names on one filesystem, which rename() needs to swap them in a single step.
fs::path staged_path(const fs::path& target) { return target.parent_path() / ("." + target.filename().string() + ".update"); }
fs::path mark_path(const UpdateTargets& targets) { return targets.program.parent_path() / kMarkName; }

// Flushes the folder's entries, since fsync on a file does not cover its name or a rename. This is
// best effort: a folder that cannot be opened is skipped.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string unwritable(const fs::path& folder, int code) {
    return with_os_error("Cannot install the update: " + folder.string() +
                             " cannot be written (install to a folder you own, or update by hand): ",
                         code);
}

// Copies the archive member `member` into a new file at `staged` (0755, flushed).
Result<void> stage_member(const fs::path& archive, const std::string& member, const fs::path& staged) {
    std::optional<platform::ZipFailure> failure;
    std::unique_ptr<platform::ZipReader> reader = platform::ZipReader::open(archive, {}, failure);
    if (!reader) return make_error("The update archive cannot be read: " + (failure ? failure->message : ""));
    while (true) {
        std::optional<platform::ZipEntry> entry;
        if (auto next = reader->next_entry(entry)) return make_error("The update archive is damaged: " + next->message);
        if (!entry) return make_error("The update archive holds no " + member);
        std::optional<fs::path> relative = platform::confined_member_path(entry->name);
        // Only a regular file whose confined path equals `member` exactly is taken; everything
        // else in the archive is passed over until the entries run out.
        if (entry->is_directory || entry->is_symlink || !relative || relative->generic_string() != member) continue;

        ::unlink(staged.c_str());
        // O_EXCL insists on a new file, which is why a leftover from an earlier attempt is
        // unlinked first.
        int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
        if (fd < 0) return make_error(unwritable(staged.parent_path(), errno));
        // The message arrives already built, so errno has been read before close and unlink can
        // change it.
        auto fail = [&](std::string message) -> Result<void> {
            ::close(fd);
            ::unlink(staged.c_str());
            return make_error(std::move(message));
        };
        char buffer[1 << 16];
        while (true) {
            size_t count = 0;
            if (auto read = reader->read(buffer, sizeof buffer, count))
                return fail("The update archive is damaged: " + read->message);
            // A count of zero marks the end of the member.
            if (count == 0) break;
            // write() may take less than asked: if 40000 of 65536 bytes go out, the next round
            // sends the remaining 25536. An interrupted call is repeated.
            for (size_t done = 0; done < count;) {
                ssize_t wrote = ::write(fd, buffer + done, count - done);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote < 0) return fail(with_os_error("Cannot install the update: writing " + staged.string() + ": ", errno));
                done += static_cast<size_t>(wrote);
            }
        }
        // The umask can cut the mode given to open (0755 becomes 0750 under 027), so it is set
        // again here. The flush has to come before the mark, which vouches for this content.
        if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0)
            return fail(with_os_error("Cannot install the update: writing " + staged.string() + ": ", errno));
        ::close(fd);
        return {};
    }
}

// rename() swaps the name in one step, so the target is either the old file or the new one and
// never a partial one.
Result<void> replace_with_staged(const fs::path& target) {
    fs::path staged = staged_path(target);
    if (::rename(staged.c_str(), target.c_str()) != 0)
        return make_error(with_os_error("Cannot install the update: replacing " + target.string() + ": ", errno));
    sync_folder(target.parent_path());
    return {};
}

void remove_staged(const UpdateTargets& targets) {
    ::unlink(staged_path(targets.program).c_str());
    ::unlink(staged_path(targets.window_module).c_str());
}

}  // namespace

std::string update_program_member() { return MORVASK_INSTALL_BINDIR "/morvask_zpk_studio"; }
std::string update_module_member() { return MORVASK_INSTALL_LIBDIR "/morvask_zpk_studio/morvask_native.so"; }

// /proc/self/exe leads to the real executable even when it was started through a symbolic link.
UpdateTargets running_update_targets() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return {program, window_module_path()};
}

Result<void> install_update_archive(const fs::path& archive, const UpdateTargets& targets,
                                    const std::function<void(UpdateInstallStep)>& after_step) {
    auto step = [&](UpdateInstallStep done) {
        if (after_step) after_step(done);
    };
    // Both folders are tested before anything is unpacked, so the usual permission problem is
    // reported without leaving files behind.
    for (const fs::path* folder : {&targets.program, &targets.window_module}) {
        if (::access(folder->parent_path().c_str(), W_OK) != 0) return make_error(unwritable(folder->parent_path(), errno));
    }
    if (Result<void> staged = stage_member(archive, update_program_member(), staged_path(targets.program)); !staged) {
        remove_staged(targets);
        return staged;
    }
    step(UpdateInstallStep::ProgramStaged);
    if (Result<void> staged = stage_member(archive, update_module_member(), staged_path(targets.window_module)); !staged) {
        remove_staged(targets);
        return staged;
    }
    step(UpdateInstallStep::ModuleStaged);
    // The staged names must reach the disk before the mark does; otherwise a power loss could keep
    // the mark and lose a file it stands for.
    sync_folder(targets.window_module.parent_path());
    sync_folder(targets.program.parent_path());

    // From here on the new build is committed: a later start finishes what is left.
    AtomicWriteOptions mark_options;
    mark_options.create_mode = 0644;
    static constexpr uint8_t kMark[] = {'p', 'e', 'n', 'd', 'i', 'n', 'g', '\n'};
    // Until this succeeds the old build is untouched, so a failure can still be undone by removing
    // the staged files.
    if (Result<void> mark = write_file_atomically(mark_path(targets).string(), ByteView(kMark, sizeof kMark), mark_options); !mark) {
        remove_staged(targets);
        return make_error("Cannot install the update: " + mark.error());
    }
    step(UpdateInstallStep::MarkWritten);
    // From here a failure returns without cleaning up: the mark and the staged files not yet
    // renamed stay for finish_interrupted_update.
    if (Result<void> module = replace_with_staged(targets.window_module); !module) return module;
    step(UpdateInstallStep::ModuleReplaced);
    if (Result<void> program = replace_with_staged(targets.program); !program) return program;
    step(UpdateInstallStep::ProgramReplaced);
    ::unlink(mark_path(targets).c_str());
    sync_folder(targets.program.parent_path());
    step(UpdateInstallStep::MarkRemoved);
    return {};
}

// Can be repeated: each run picks up whatever the last one left, and false means there was no mark
// to act on.
Result<bool> finish_interrupted_update(const UpdateTargets& targets) {
    struct stat info {};
    if (::lstat(mark_path(targets).c_str(), &info) != 0) {
        remove_staged(targets);
        return false;
    }
    // A staged file that is absent was already renamed before the interruption, so its target is
    // left alone. If only the module had been replaced, just the program is renamed now.
    for (const fs::path* target : {&targets.window_module, &targets.program}) {
        struct stat staged {};
        if (::lstat(staged_path(*target).c_str(), &staged) == 0 && S_ISREG(staged.st_mode)) {
            // Returning before the mark is removed lets the next start try again.
            if (Result<void> replaced = replace_with_staged(*target); !replaced) return std::move(replaced).take_error();
        }
    }
    ::unlink(mark_path(targets).c_str());
    sync_folder(targets.program.parent_path());
    return true;
}

}  // namespace morvask::shell
