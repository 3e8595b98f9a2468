// Compiled-map commands: compiling the editor's map, the four readers, and the clean-up of
// extracted textures.

#include "app/command_table.h"
#include "base/path_text.h"
#include "imap/imap_file.h"
#include "imap/imap_readers.h"

namespace morvask::app {

// The handlers keep nothing between calls: each reader is given the path again, so the page must
// send it with every request, including each texture batch.
void add_map_commands(shell::CommandTable& table) {
    using std::string;
    table.add(shell::sync_command(
        "compile_map", [](const imap::CompileMapInput& input) { return imap::compile_map(input); },
        shell::arg<imap::CompileMapInput>("input")));
    table.add(shell::sync_command(
        "load_compiled_map", [](const string& path) { return imap::load_compiled_map(path); },
        shell::arg<PathText>("path")));
    table.add(shell::sync_command(
        "load_imap_manifest", [](const string& path) { return imap::load_imap_manifest(path); },
        shell::arg<PathText>("path")));
    // Start and size have the same type, so only the order of the descriptors keeps them apart.
    // Neither is compared with the map's texture count here.
    table.add(shell::sync_command(
        "load_imap_textures_batch",
        [](const string& path, uint64_t start, uint64_t size) { return imap::load_imap_textures_batch(path, start, size); },
        shell::arg<PathText>("path"), shell::arg<uint64_t>("startIndex"), shell::arg<uint64_t>("batchSize")));
    table.add(shell::sync_command(
        "extract_imap_textures_to_temp", [](const string& path) { return imap::extract_imap_textures_to_temp(path); },
        shell::arg<PathText>("path")));
    // Takes no path, so nothing in the call ties the clean-up to one particular map or extraction.
    table.add(shell::sync_command("cleanup_temp_textures", [] { return imap::cleanup_temp_textures(); }));
}

}  // namespace morvask::app
