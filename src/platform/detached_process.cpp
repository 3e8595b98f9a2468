/*
 * Starts programs in sessions of their own and inspects processes through /proc. A bare program
 * name is looked up along PATH, the child is spawned with its standard streams on /dev/null, and a
 * background thread collects its exit status. The process listing and the liveness check share one
 * /proc reader. Once a child has been reaped, the system may give its pid to an unrelated process.
 */
#include "platform/detached_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include "base/os_error.h"

extern char** environ;

namespace morvask::platform {

std::optional<std::string> find_on_path(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The test is <= so that an empty last entry still counts: for "/usr/bin:" the second round
    // has start 9, equal to the size, and yields an empty directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) end = dirs.size();
        std::string dir(dirs.substr(start, end - start));
        // An empty PATH entry means the current directory.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + std::string(name);
        struct stat info{};
        // Directories can pass the X_OK test too, so the regular-file check is needed.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == dirs.size()) break;
        start = end + 1;
    }
    return std::nullopt;
}

Result<pid_t> start_detached(const DetachedStart& start) {
    std::string program = start.program;
    if (program.find('/') == std::string::npos) {
        std::optional<std::string> found = find_on_path(program);
        if (!found) return make_error(os_error_text(ENOENT));
        program = *found;
    }
    std::vector<std::string> argv_text;
    argv_text.push_back(start.program);
    argv_text.insert(argv_text.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv;
    // The pointers refer into argv_text, which must not grow or change from here until the spawn;
    // adding a string could move the others.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child changes directory before the program is executed, so a relative program path
    // containing a slash is resolved from the working directory.
    if (start.working_directory) posix_spawn_file_actions_addchdir_np(&actions, start.working_directory->c_str());
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Ignored signals and the signal mask survive exec. Resetting SIGPIPE and emptying the mask
    // keeps this process's settings from leaking into the child.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return make_error(os_error_text(error));
    // An exited child stays a zombie until it is waited for. The thread holds only a copy of the
    // pid, so it can outlive this call.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

namespace {

// Reads a /proc file whole. A process may end while it is read, and the read then fails
// (ESRCH); that process is simply gone, so a failure gives nothing rather than an error.
std::optional<std::string> read_proc_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    // Files in /proc commonly report a size of 0, so the text is read until end of file.
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

}  // namespace

Result<std::vector<RunningProcess>> list_user_processes() {
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return make_error(os_error_text(errno));
    std::vector<RunningProcess> out;
    uid_t me = ::getuid();
    while (dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // Keeps only the all-digit names: "self" parses as 0, and a name with trailing letters
        // leaves *end non-zero.
        if (pid <= 0 || *end) continue;
        std::string base = std::string("/proc/") + entry->d_name;
        struct stat info{};
        if (::stat(base.c_str(), &info) != 0 || info.st_uid != me) continue;
        std::optional<std::string> cmdline = read_proc_file(base + "/cmdline");
        if (!cmdline) continue;
        const std::string& raw = *cmdline;
        RunningProcess process;
        process.pid = static_cast<pid_t>(pid);
        size_t start = 0;
        // Arguments are separated by NUL bytes. "sh\0-c\0" gives "sh" with start moving to 3, then
        // "-c" with start at 6, the end; empty arguments in between are kept. An empty command
        // line, as kernel threads have, leaves the list empty.
        while (start < raw.size()) {
            size_t stop = raw.find('\0', start);
            if (stop == std::string::npos) stop = raw.size();
            process.arguments.push_back(raw.substr(start, stop - start));
            start = stop + 1;
        }
        char target[4096];
        ssize_t length = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
        // readlink adds no terminating NUL, so the length sets the end. If the link cannot be
        // read, the process is still listed, with an empty executable.
        if (length > 0) process.executable.assign(target, static_cast<size_t>(length));
        out.push_back(std::move(process));
    }
    return out;
}

// A zombie counts as not alive, so a child that has exited but is not yet reaped gives false, as
// does a pid whose stat file cannot be read.
bool process_alive(pid_t pid) {
    std::string text = read_proc_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
    // The command name sits in parentheses and may itself contain ")", so the last one is searched
    // for. In "7 (a) b) S 1" it is at index 7, and the state letter S at 9.
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    return text[close + 2] != 'Z' && text[close + 2] != 'X';
}

}  // namespace morvask::platform
