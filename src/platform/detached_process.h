#pragma once
// Programs started and left running (an editor, a game client, a file manager): spawned
// with an argument vector in a session of their own, standard streams on /dev/null, and
// reaped in the background when they end. Also the process listing that replaces the
// platform's task list: the current user's processes by their arguments.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace morvask::platform {

struct DetachedStart {
    // A name without "/" is looked up on PATH; a path is used as given.
    std::string program;
    std::vector<std::string> arguments;  // without the program itself
    std::optional<std::string> working_directory;
};

// The new process's id; the error is the system's text, e.g. "Exec format error (os error 8)".
Result<pid_t> start_detached(const DetachedStart& start);

// The full path of `name` found on PATH (an executable regular file), or nothing.
std::optional<std::string> find_on_path(std::string_view name);

struct RunningProcess {
    pid_t pid = 0;
    std::vector<std::string> arguments;  // argv as the process has it, argv[0] first
    std::string executable;             // the program file, when it can be read
};

// The processes of the current user, from /proc; an error when /proc cannot be listed.
Result<std::vector<RunningProcess>> list_user_processes();

// Whether a process with this id still runs (and is not a zombie).
bool process_alive(pid_t pid);

}  // namespace morvask::platform
