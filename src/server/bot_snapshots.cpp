/*
 * Gathers fresh snapshot files into one JSON answer and reads three player limits out of a
 * configuration text. bot_snapshots picks the folder and takes the time from the host, then
 * merge_bot_snapshots filters the files by name, size, content and age; one that fails a test is
 * skipped, not reported. The limits take a separate path: zone_arena_caps checks the file name,
 * reads the text and hands it to parse_arena_caps. Nothing is kept between calls.
 */
#include "server/bot_snapshots.h"

#include <sys/stat.h>

#include <limits>
#include <system_error>

#include "platform/temp_dir.h"
#include "server/server_config.h"
#include "server/text_files.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A missing, non-integer or oversized "ts" becomes 0, the epoch, which merge_bot_snapshots then
// drops as stale under a present-day clock. Unsigned values get their own branch because one above
// the int64_t maximum would not survive the conversion.
int64_t snapshot_time(const Json& snapshot) {
    auto ts = snapshot.find("ts");
    if (ts == snapshot.end()) return 0;
    if (ts->is_number_unsigned()) {
        const uint64_t value = ts->get<uint64_t>();
        return value > uint64_t(std::numeric_limits<int64_t>::max()) ? 0 : int64_t(value);
    }
    if (ts->is_number_integer()) return ts->get<int64_t>();
    return 0;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// -1 doubles as the failure answer, so a written "-1" cannot be told from an unreadable value.
int32_t parse_i32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        // Lets 2147483648 through so that "-2147483648" can still be negated into range; the check
        // after the loop refuses the positive form. Stopping here also keeps a long digit string
        // from overflowing the 64-bit sum.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return -1;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return -1;
    return int32_t(value);
}

}  // namespace

Json merge_bot_snapshots(const fs::path& server_dir, int64_t now_ms) {
    Json bots = Json::array();
    int64_t newest = 0;
    std::error_code error;
    fs::directory_iterator it(server_dir / "botlogs", error);
    // A botlogs folder that is missing or cannot be opened is an ordinary answer with no bots, not
    // an error.
    if (error) return Json{{"bots", bots}, {"ts", 0}};
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().native();
        if (name.rfind("osbots-g", 0) != 0 || !ends_with(name, ".snap.json")) continue;
        struct stat info {};
        // The size is checked before the read, so an oversized file is never loaded. stat follows
        // symbolic links, so a link to a regular file counts.
        if (::stat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || uint64_t(info.st_size) > kMaxSnapshotBytes) continue;
        Result<std::string> text = read_utf8_file(it->path());
        if (!text) continue;
        Result<Json> snapshot = parse_json_strict(*text);
        if (!snapshot || !snapshot->is_object()) continue;
        const int64_t ts = snapshot_time(*snapshot);
        // Computed without overflow: a "ts" far in the past is stale, one in the future fresh.
        if (ts < now_ms && uint64_t(now_ms) - uint64_t(ts) > uint64_t(kSnapshotFreshMs)) continue;
        // Done before the bot list is looked at, so a fresh snapshot without a "bots" array still
        // moves the answer's "ts".
        newest = std::max(newest, ts);
        if (auto list = snapshot->find("bots"); list != snapshot->end() && list->is_array())
            for (const Json& bot : *list) bots.push_back(bot);
    }
    return Json{{"bots", bots}, {"ts", newest}};
}

Result<Json> bot_snapshots(const ServerHost& host, const std::optional<std::string>& server_dir) {
    fs::path folder;
    if (server_dir && !server_dir->empty()) {
        folder = *server_dir;
    } else {
        Result<fs::path> standard = default_server_dir(host);
        if (!standard) return std::move(standard).take_error();
        folder = *standard;
    }
    return merge_bot_snapshots(folder, host.unix_time_ms());
}

// Section and key names match without regard to ASCII case, and a later duplicate key overwrites
// an earlier one, even with -1. The lines "[Arena]", "MaxPlayers = 16" and "PlayingMax=x" give
// {16, -1, -1}.
std::array<int32_t, 3> parse_arena_caps(std::string_view text) {
    std::array<int32_t, 3> caps = {-1, -1, -1};
    bool in_arena = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            std::string_view name = line;
            while (!name.empty() && name.front() == '[') name.remove_prefix(1);
            while (!name.empty() && name.back() == ']') name.remove_suffix(1);
            in_arena = ascii_lower(name) == "arena";
        } else if (in_arena) {
            const size_t equals = line.find('=');
            if (equals != std::string_view::npos) {
                const std::string key = ascii_lower(trim(line.substr(0, equals)));
                const int32_t value = parse_i32(trim(line.substr(equals + 1)));
                if (key == "maxplayers") caps[0] = value;
                else if (key == "playingmax") caps[1] = value;
                else if (key == "playingdesired") caps[2] = value;
            }
        }
        if (end == text.size()) break;
    }
    return caps;
}

Result<std::array<int32_t, 3>> zone_arena_caps(const fs::path& server_dir, const std::string& zone_config) {
    const fs::path file = server_dir / "assets" / zone_config;
    // The path is built first because the error text names it; no file is read until the name has
    // passed.
    if (!platform::is_plain_file_name(zone_config))
        return make_error("cannot read " + path_text(file) + ": the zone configuration must be a file in the server's assets folder");
    Result<std::string> text = read_utf8_file(file);
    if (!text) return make_error("cannot read " + path_text(file) + ": " + text.error());
    return parse_arena_caps(*text);
}

}  // namespace morvask::server
