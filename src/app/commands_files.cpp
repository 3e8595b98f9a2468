// General file commands: read, write, delete, list and find files anywhere on the user's disk.

#include "app/command_table.h"
#include "base/path_text.h"
#include "commands/file_commands.h"

namespace morvask::app {

// The handlers hold no file logic of their own: they forward decoded arguments to the functions in
// commands and return what those give back. A change in behaviour belongs there, and a change of
// name or key belongs here.
void add_file_commands(shell::CommandTable& table) {
    using std::optional;
    using std::string;
    table.add(shell::sync_command(
        "delete_file", [](const string& path) { return commands::delete_file(path); }, shell::arg<PathText>("path")));
    table.add(shell::sync_command(
        "file_exists", [](const string& path) { return commands::file_exists(path); }, shell::arg<PathText>("path")));
    table.add(shell::sync_command(
        "read_file_bytes",
        [](const string& path) -> Result<shell::RawBytes> {
            // The result has to be opened here because the bytes need the RawBytes wrapper. On
            // failure the error is moved into the new result, so the caller still gets the
            // original reason.
            Result<Bytes> bytes = commands::read_file_bytes(path);
            if (!bytes) return std::move(bytes).take_error();
            return shell::RawBytes{std::move(bytes).value()};
        },
        shell::arg<PathText>("path")));
    table.add(shell::sync_command(
        "read_file_base64", [](const string& path) { return commands::read_file_base64(path); },
        shell::arg<PathText>("path")));
    // The data argument goes on as the text that arrived, without being decoded or checked here.
    table.add(shell::sync_command(
        "write_file_base64",
        [](const string& path, const string& data) { return commands::write_file_base64(path, data); },
        shell::arg<PathText>("path"), shell::arg<string>("data")));
    // maxDepth is the one optional argument in this group; it is passed on even when empty, so
    // find_files_recursive decides what a missing limit means.
    table.add(shell::sync_command(
        "find_files_recursive",
        [](const string& directory, const string& extension, optional<uint32_t> max_depth) {
            return commands::find_files_recursive(directory, extension, max_depth);
        },
        shell::arg<PathText>("directory"), shell::arg<string>("extension"), shell::arg<optional<uint32_t>>("maxDepth")));
    // Callers must use the key extensionPrefix, although the handler calls the value prefix; only
    // the key is part of the command's interface.
    table.add(shell::sync_command(
        "list_directory_files",
        [](const string& directory, const string& prefix) { return commands::list_directory_files(directory, prefix); },
        shell::arg<PathText>("directory"), shell::arg<string>("extensionPrefix")));
    table.add(shell::sync_command(
        "open_in_file_manager", [](const string& path) { return commands::open_in_file_manager(path); },
        shell::arg<PathText>("path")));
    table.add(shell::sync_command(
        "find_available_filename", [](const string& base_path) { return commands::find_available_filename(base_path); },
        shell::arg<PathText>("basePath")));
    // Takes the same directory and extension keys as find_files_recursive but has no depth
    // argument, so a caller cannot limit the depth here.
    table.add(shell::sync_command(
        "scan_directory_for_files",
        [](const string& directory, const string& extension) {
            return commands::scan_directory_for_files(directory, extension);
        },
        shell::arg<PathText>("directory"), shell::arg<string>("extension")));
}

}  // namespace morvask::app
