// Archive commands: listing, folder scan, file times, the open-archive table, extraction,
// export and replacement of entries, and the whole-file placement commands.

#include "app/command_table.h"
#include "base/path_text.h"
#include "archive/blo_archive.h"
#include "archive/blo_listing.h"
#include "archive/entry_export.h"
#include "archive/entry_extraction.h"
#include "archive/placement.h"

namespace morvask::app {
namespace {

// A command of one argument whose body answers JSON text it wrote itself; decoding, the
// rejection texts and the handling of exceptions are those of every other command.
template <class Arg, class Body>
shell::CommandEntry json_text_command(std::string name, std::string_view key, Body body) {
    // The entry's closure keeps the key as a string_view and does not own its characters, so
    // callers must pass text that outlives the table, as the string literals below do. The name
    // and the body are moved into the entry.
    return shell::CommandEntry{
        std::move(name), shell::CommandMode::sync,
        [key, body = std::move(body)](shell::CallContext& ctx, shell::Responder& responder) {
            std::string error;
            // A failed decode leaves its reason in error and returns an empty optional, so the
            // call is rejected before the body runs.
            std::optional<Arg> value = shell::command_detail::decode(ctx, shell::arg<Arg>(key), error);
            if (!value) return responder.reject(error);
            try {
                Result<std::string> text = body(*value);
                if (!text) return responder.reject(text.error());
                // The text goes out as it is, without being built into a JSON value first, so a
                // body must return one complete, valid JSON document.
                responder.resolve_json(std::move(text).value());
            } catch (const std::exception& e) {
                // An exception from the body becomes a rejection with its message, so the caller
                // gets an answer on this route as well as on the two error returns above.
                responder.reject(e.what());
            }
        }};
}

}  // namespace

// Each registration pairs a command name with a handler and one descriptor per handler parameter,
// in the same order. Path arguments are decoded as PathText and reach most handlers as plain
// strings. The names and keys are what callers send, so renaming one here breaks them, while the
// lambda parameter names are free to change.
void add_archive_commands(shell::CommandTable& table) {
    using std::optional;
    using std::string;
    using std::vector;
    using shell::arg;
    using shell::sync_command;

    table.add(sync_command(
        "get_blo_mtime", [](const string& path) { return archive::get_blo_mtime(path); }, arg<PathText>("bloPath")));
    table.add(sync_command(
        "get_blo_mtimes",
        [](const vector<PathText>& paths) {
            // The answer is an array of pairs, not an object keyed by path, so the order of the
            // results is kept. A path without a time still gets its pair, with null in second
            // place, as in [["a.blo", 12], ["b.blo", null]].
            Json out = Json::array();
            for (auto& [path, time] : archive::get_blo_mtimes(path_texts(paths)))
                out.push_back(Json::array({path, time ? Json(*time) : Json(nullptr)}));
            return out;
        },
        arg<vector<PathText>>("bloPaths")));
    table.add(sync_command("clear_blo_cache", [] { archive::clear_blo_cache(); }));

    // Listings answer the JSON text the archive module keeps for them, without a JSON tree.
    table.add(json_text_command<PathText>("read_blo_contents", "bloPath", [](const PathText& path) -> Result<string> {
        // The result holds a pointer to the text, hence the double dereference below: the first
        // opens the result, the second reaches the string. Returning it makes a copy, which leaves
        // the archive module's own text untouched when the answer is moved out.
        auto text = archive::read_blo_contents_json(path);
        if (!text) return std::move(text).take_error();
        return **text;
    }));
    // Unlike the single-archive listing, this function hands back the string itself, so nothing
    // has to be dereferenced or copied here.
    table.add(json_text_command<vector<PathText>>(
        "read_all_blo_contents", "bloPaths",
        [](const vector<PathText>& paths) -> Result<string> { return archive::read_all_blo_contents_json(path_texts(paths)); }));
    table.add(sync_command(
        "read_all_blo_contents_binary",
        [](const vector<PathText>& paths) {
            // The RawBytes wrapper marks the result as a byte answer; the other listing commands
            // answer JSON text.
            return shell::RawBytes{archive::read_all_blo_contents_binary(path_texts(paths))};
        },
        arg<vector<PathText>>("bloPaths")));
    table.add(sync_command(
        "scan_blo_directory", [](const string& path) { return archive::scan_blo_directory(path); },
        arg<PathText>("path")));

    table.add(sync_command(
        "extract_blo_entry",
        [](const string& path, const string& name) { return archive::extract_blo_entry(path, name); },
        arg<PathText>("bloPath"), arg<string>("entryName")));
    // Takes the same two arguments as extract_blo_entry but answers RawBytes, so the pair should
    // keep matching keys.
    table.add(sync_command(
        "extract_blo_entry_binary",
        [](const string& path, const string& name) {
            return shell::RawBytes{archive::extract_blo_entry_binary(path, name)};
        },
        arg<PathText>("bloPath"), arg<string>("entryName")));
    table.add(sync_command(
        "extract_blo_entries_batch",
        [](const vector<archive::ZpkBatchRequest>& requests) { return archive::extract_blo_entries_batch(requests); },
        arg<vector<archive::ZpkBatchRequest>>("requests")));
    // Both batch commands decode the same request list; they differ in the archive function called
    // and in the RawBytes wrapper around this one's answer.
    table.add(sync_command(
        "extract_blo_entries_batch_binary",
        [](const vector<archive::ZpkBatchRequest>& requests) {
            return shell::RawBytes{archive::extract_blo_entries_batch_binary(requests)};
        },
        arg<vector<archive::ZpkBatchRequest>>("requests")));

    // All three values reach the handler as strings, so descriptors put in the wrong order could
    // compile unnoticed and swap an entry name with a path.
    table.add(sync_command(
        "export_blo_entry",
        [](const string& path, const string& name, const string& output) {
            return archive::export_blo_entry(path, name, output);
        },
        arg<PathText>("bloPath"), arg<string>("entryName"), arg<PathText>("outputPath")));
    table.add(sync_command(
        "export_blo_entries_bulk",
        [](const string& path, const vector<string>& entries, const string& output) {
            // Entry names are decoded as plain strings because they name items inside the archive;
            // only the archive and the output folder are paths on disk.
            return archive::export_blo_entries_bulk(path, entries, output);
        },
        arg<PathText>("bloPath"), arg<vector<string>>("entries"), arg<PathText>("outputDir")));
    table.add(sync_command(
        "export_all_blo_entries",
        [](const string& path, const string& output) { return archive::export_all_blo_entries(path, output); },
        arg<PathText>("bloPath"), arg<PathText>("outputDir")));
    table.add(sync_command(
        "update_blo_entry",
        [](const string& path, const string& name, const string& data) {
            // The Base64 text is passed on undecoded, so handling malformed data is left to
            // update_blo_entry and its result.
            return archive::update_blo_entry(path, name, data);
        },
        arg<PathText>("bloPath"), arg<string>("entryName"), arg<string>("entryDataBase64")));

    table.add(sync_command(
        "copy_blo_to_map_folder",
        [](const string& path, const string& folder) { return archive::copy_blo_to_map_folder(path, folder); },
        arg<PathText>("bloPath"), arg<PathText>("mapFolder")));
    table.add(sync_command(
        "shield_variants_path",
        [](const shell::AppHandle&) -> optional<string> {
            // The handle parameter is unnamed because the folder comes from program_resource_dir.
            // Without such a folder the command answers an empty optional and does not fail.
            auto resources = archive::program_resource_dir();
            if (!resources) return std::nullopt;
            return archive::shield_variants_path(*resources);
        },
        shell::app("appHandle")));
    table.add(sync_command(
        "read_zpk_file", [](const string& path) { return archive::read_zpk_file(path); }, arg<PathText>("path")));
}

}  // namespace morvask::app
