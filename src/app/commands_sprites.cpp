// Sprite commands: categories, frame batches, RGBA light rendering, thumbnails and the
// on-disk entry cache.

#include "app/command_table.h"
#include "base/path_text.h"
#include "archive/entry_cache.h"
#include "archive/sprite_batches.h"
#include "archive/thumbnails.h"
#include "archive/zpk_display.h"

namespace morvask::app {

// All commands here are registered as sync. render_zpk_frames_batch_binary and
// render_zpk_rgba_batch answer raw bytes; the others return their function's own result or, for
// the cache statistics, a JSON array.
void add_sprite_commands(shell::CommandTable& table) {
    using std::string;
    using std::vector;
    using shell::arg;
    using shell::sync_command;

    table.add(sync_command(
        "extract_zpk_category",
        [](const string& path, const string& name) { return archive::extract_zpk_category(path, name); },
        arg<PathText>("bloPath"), arg<string>("entryName")));
    table.add(sync_command(
        "extract_all_categories_from_blo",
        [](const string& path) { return archive::extract_all_categories_from_blo(path); }, arg<PathText>("bloPath")));
    // A lone PathText reaches its lambda as a string, but a vector of them does not turn into a
    // vector of strings by itself, so path_texts does that for the batch.
    table.add(sync_command(
        "get_blo_categories_batch",
        [](const vector<PathText>& paths) { return archive::get_blo_categories_batch(path_texts(paths)); },
        arg<vector<PathText>>("bloPaths")));

    table.add(sync_command(
        "render_zpk_frames_batch",
        [](const vector<archive::ZpkRenderRequest>& requests) { return archive::render_zpk_frames_batch(requests); },
        arg<vector<archive::ZpkRenderRequest>>("requests")));
    table.add(sync_command(
        "render_zpk_frames_batch_binary",
        [](const vector<archive::ZpkRenderRequest>& requests) {
            // The buffer is moved into the answer and its length is given separately by
            // answer.size, so both must come from the same BatchAnswer. The requests have the same
            // type as in render_zpk_frames_batch, so a caller can send one list to either command.
            archive::BatchAnswer answer = archive::render_zpk_frames_batch_binary(requests);
            return shell::RawBytes{shell::AnswerBytes(std::move(answer.bytes), answer.size)};
        },
        arg<vector<archive::ZpkRenderRequest>>("requests")));
    // One params value is passed for the whole batch, next to the list of requests.
    table.add(sync_command(
        "render_zpk_rgba_batch",
        [](const vector<archive::ZpkRgbaRequest>& requests, const archive::ZpkRgbaParams& params) {
            archive::BatchAnswer answer = archive::render_zpk_rgba_batch(requests, params);
            return shell::RawBytes{shell::AnswerBytes(std::move(answer.bytes), answer.size)};
        },
        arg<vector<archive::ZpkRgbaRequest>>("requests"), arg<archive::ZpkRgbaParams>("params")));

    // frame and max_size are both uint32_t, so swapping them would still compile: frameIndex 3
    // with maxSize 64 would turn into frame 64 at size 3.
    table.add(sync_command(
        "extract_zpk_thumbnail",
        [](const string& path, const string& name, uint32_t frame, uint32_t max_size) {
            return archive::extract_zpk_thumbnail(path, name, frame, max_size);
        },
        arg<PathText>("bloPath"), arg<string>("entryName"), arg<uint32_t>("frameIndex"), arg<uint32_t>("maxSize")));
    table.add(sync_command(
        "extract_zpk_thumbnails_batch",
        [](const vector<archive::ZpkThumbnailRequest>& requests, uint32_t max_size) {
            return archive::extract_zpk_thumbnails_batch(requests, max_size);
        },
        arg<vector<archive::ZpkThumbnailRequest>>("requests"), arg<uint32_t>("maxSize")));

    table.add(sync_command("get_zpk_cache_stats", [] {
        auto [count, bytes] = archive::get_zpk_cache_stats();
        // Sent by position with the count first: a count of 12 and 4096 bytes give [12,4096].
        return Json::array({count, bytes});
    }));
    table.add(sync_command("flush_zpk_cache", [] { return archive::flush_zpk_cache(); }));
    table.add(sync_command("clear_zpk_cache", [] { return archive::clear_zpk_cache(); }));
}

}  // namespace morvask::app
