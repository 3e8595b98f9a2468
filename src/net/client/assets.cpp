/*
 * Keeps the files of the install folder in step with the list the server sends. List packets pile
 * up in a batch; after a quiet spell the timer turns it into a check, whose file comparison yields
 * the names to fetch. Those names form a queue: the server's size list starts it, each received or
 * timed-out file moves it on, and an empty queue ends the check. The state lives in NetClient,
 * while comparing and writing files work on their arguments alone.
 */
#include "net/client/assets.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>

#include "base/file_io.h"
#include "net/client/handlers.h"
#include "net/client/packet_reader.h"
#include "net/client/reliable.h"
#include "net/client/text.h"
#include "net/protocol/crc32.h"
#include "net/protocol/game_packets.h"

namespace morvask::net {

namespace {

constexpr uint64_t kDownloadTimeoutMs = 30000;

// The name comes back as a copy, so time_out_download can still use it after remove_from_queue has
// erased the element it came from.
std::string current_file(const NetClient& client) {
    return client.download_queue.empty() ? std::string() : client.download_queue.front();
}

uint64_t size_of(const NetClient& client, const std::string& name) {
    auto it = client.download_sizes.find(name);
    return it == client.download_sizes.end() ? 0 : it->second;
}

// Progress after a file finished or was given up.
void push_progress(NetClient& client) {
    DownloadProgress p;
    p.current_file = current_file(client);
    p.files = client.download_files;
    p.files_total = client.files_total;
    // The min keeps the unsigned subtraction from wrapping if the queue is longer than
    // files_total. With 5 files in total and 2 still queued, 3 are done.
    p.files_done = client.files_total - std::min<uint64_t>(client.files_total, client.download_queue.size());
    p.bytes_done = client.bytes_done;
    p.bytes_total = client.bytes_total;
    p.current_file_bytes_total = size_of(client, p.current_file);
    client.push(std::move(p));
}

void remove_from_queue(NetClient& client, const std::string& name) {
    std::erase(client.download_queue, name);
}

std::string padded(std::string text, size_t width) {
    // Width counted in characters, as the log's reader sees them.
    size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: a two-byte "é" is one
    // character. Longer text is returned whole, not cut.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    if (chars < width) text.append(width - chars, ' ');
    return text;
}

std::string right_aligned(uint64_t value, size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

std::optional<std::string> confined_path(const std::string& root, std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::filesystem::path relative{std::string(name)};
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    // Only a whole component counts: "a/../b" is refused although it would end up inside the root,
    // while "a..b" passes.
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    return (std::filesystem::path(root) / relative).string();
}

// Works through a fixed chunk buffer and checks the total before each append, so the output never
// grows past the limit. The error paths after initialisation call inflateEnd, since leaving the
// scope does not free zlib's state.
Result<Bytes> inflate_capped(ByteView data, bool raw, size_t limit) {
    z_stream z{};
    if (inflateInit2(&z, raw ? -15 : 15) != Z_OK) return make_error("inflate initialisation failed");
    Bytes out;
    out.reserve(std::min<size_t>(limit, data.size() * 4 + 64));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    uint8_t chunk[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            std::string text = z.msg ? z.msg : (rc == Z_BUF_ERROR ? "unexpected end of stream" : zError(rc));
            inflateEnd(&z);
            return make_error(text);
        }
        size_t produced = sizeof chunk - z.avail_out;
        // Reaching the limit exactly is allowed. With a limit of 100000, a first full chunk of
        // 65536 is kept and a second makes 131072 and fails.
        if (out.size() + produced > limit) {
            inflateEnd(&z);
            return make_error(cat("decompressed data exceeds ", limit, " bytes"));
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (rc != Z_STREAM_END && produced == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            return make_error("unexpected end of stream");
        }
    }
    inflateEnd(&z);
    return out;
}

// Appends the packet's entries to the batch; a list may span several packets, and nothing is
// compared until run_asset_timers flushes it. An entry is a NUL-terminated name, a four-byte CRC
// and, where bytes remain, a flag byte: "a.cfg" takes 6 + 4 + 1 = 11 bytes.
void on_asset_info(NetClient& client, ByteView payload) {
    note_zone_answered(client, "SC_AssetInfo");
    if (!payload.empty() && client.asset_info_packets < kAssetInfoRawDumps)
        client.log(cat("[NET] SC_AssetInfo raw payload (", payload.size(), " bytes): ", hex_spaced_upper(payload, 80)));
    if (client.asset_info_packets < std::numeric_limits<uint32_t>::max()) client.asset_info_packets += 1;
    // Each packet restarts the quiet period, even one whose entries are dropped below.
    client.asset_info_batch_at = client.now();
    if (client.asset_info_overflow) return;
    Payload p{payload};
    size_t pos = 0;
    while (pos < payload.size()) {
        TerminatedText name = terminated_text(payload, pos);
        // An entry cut off in its name or CRC ends the parse; the entries before it stay in the
        // batch.
        if (!name.terminated || payload.size() - name.next < 4) break;
        AssetInfoEntry entry{std::move(name.text), p.u32(name.next), false};
        pos = name.next + 4;
        if (pos < payload.size()) entry.optional = p.flag(pos++);
        // One byte of value 39 is stepped over, so that it does not become the first character of
        // the next name.
        if (pos < payload.size() && payload[pos] == 39) ++pos;
        if (entry.name.empty()) continue;
        // Tested before the append, so neither bound is ever passed. What was batched so far is
        // still flushed; the flag blocks later packets until then.
        if (client.asset_info_batch.size() >= kMaxAssetInfoEntries ||
            client.asset_info_name_bytes + entry.name.size() > kMaxAssetInfoNameBytes) {
            client.asset_info_overflow = true;
            client.log(cat("[NET] SC_AssetInfo list exceeds ", kMaxAssetInfoEntries, " entries or ",
                           kMaxAssetInfoNameBytes, " bytes of names — dropping further entries until it is flushed"));
            return;
        }
        client.asset_info_name_bytes += entry.name.size();
        client.asset_info_batch.push_back(std::move(entry));
    }
}

// A deadline must be exceeded, not just met: at exactly 1500 ms the batch still waits. Flushing
// resets asset_info_batch_at, so that step stays idle until another list packet sets it.
void run_asset_timers(NetClient& client) {
    Instant now = client.now();
    if (client.asset_info_batch_at && now - *client.asset_info_batch_at > std::chrono::milliseconds(1500))
        flush_asset_info_batch(client);
    if (client.download_active && client.download_started_at &&
        now - *client.download_started_at > std::chrono::milliseconds(kDownloadTimeoutMs))
        time_out_download(client);
}

// The batch fields are reset before any return, so the next list starts from zero even when this
// one is empty or ignored.
void flush_asset_info_batch(NetClient& client) {
    std::vector<AssetInfoEntry> taken = std::move(client.asset_info_batch);
    client.asset_info_batch.clear();
    client.asset_info_batch_at.reset();
    client.asset_info_name_bytes = 0;
    client.asset_info_packets = 0;
    client.asset_info_overflow = false;
    client.log(cat("[NET] Flushing ", taken.size(), " batched SC_AssetInfo entries"));
    if (taken.empty()) return;

    std::vector<AssetInfoEntry> unique;
    // The views point into the strings of `taken`, which must not change while the set is in use.
    // The first of several equal names wins, with its CRC and flag.
    std::set<std::string_view> names;
    for (const auto& entry : taken)
        if (names.insert(entry.name).second) unique.push_back(entry);

    if (client.state == ConnState::LoggingIn) {
        // During login a list counts as an echo only if it holds no new name; a single new one
        // lets the whole list through. CRCs play no part in this.
        bool anything_new = std::any_of(unique.begin(), unique.end(),
                                        [&](const auto& e) { return !client.seen_asset_names.count(e.name); });
        if (!anything_new && !client.seen_asset_names.empty()) {
            client.log(cat("[NET] repeated SC_AssetInfo batch (", unique.size(),
                           " entries, nothing new) during login — CS_Ready resend echo, ignoring"));
            return;
        }
        // The names only serve to recognise an echoed list; a server that keeps sending new
        // ones does not make the set grow without end.
        if (client.seen_asset_names.size() > kMaxAssetInfoEntries) client.seen_asset_names.clear();
        for (const auto& e : unique) client.seen_asset_names.insert(e.name);
    }

    client.log(cat("[NET] ═══ SC_AssetInfo batch: ", taken.size(), " entries (", unique.size(), " unique) (+",
                   elapsed_ms_or_zero(client.connected_at, client.now()), "ms) ═══"));
    client.asset_list.clear();
    for (const auto& e : unique) client.asset_list.push_back(AssetInfoEntry{e.name, e.crc, false});
    // The new serial makes a comparison still under way stale: if the old check carried 7 and this
    // one 8, apply_asset_check drops the outcome for 7. An earlier check not yet taken is
    // overwritten.
    client.asset_check_serial += 1;
    client.pending_asset_check = AssetCheck{client.asset_check_serial, client.morvask_path, std::move(unique)};
}

std::optional<AssetCheck> take_asset_check(NetClient& client) {
    // Moving out of an optional leaves it engaged, hence the reset; otherwise the same check would
    // be taken again with moved-from contents.
    std::optional<AssetCheck> check = std::move(client.pending_asset_check);
    client.pending_asset_check.reset();
    return check;
}

// Sorts the listed files by presence and CRC. The optional flag matters only for a file that can
// be read and differs: a missing or unreadable one is downloaded in either case.
AssetCheckOutcome compare_asset_files(const AssetCheck& check, const std::function<void(std::string_view)>& log) {
    const std::vector<AssetInfoEntry>& unique = check.entries;
    for (size_t i = 0; i < unique.size(); ++i)
        log(cat("[NET]   #", right_aligned(i, 3), ": ", padded(unique[i].name, 40), " pkt_crc=", unique[i].crc,
                unique[i].optional ? " [optional]" : ""));
    AssetCheckOutcome outcome;
    if (!check.root) {
        log("[NET] No morvask_path set — cannot compare files, skipping download check");
        return outcome;
    }
    for (const auto& e : unique) {
        std::optional<std::string> path = confined_path(*check.root, e.name);
        if (!path) {
            log(cat("[NET]   REFUSED: ", e.name, " (the name leaves the game folder)"));
            continue;
        }
        // The overload with an error code comes first because the plain exists() below throws when
        // the status cannot be read; such a file counts as missing instead.
        std::error_code error;
        (void)std::filesystem::status(*path, error);
        if (error || !std::filesystem::exists(*path)) {
            log(cat("[NET]   MISSING: ", e.name, " (looked at ", *path, ")"));
            outcome.downloads.push_back(e.name);
            continue;
        }
        Result<Bytes> contents = read_whole_file(*path);
        if (!contents) {
            log(cat("[NET]   READ WARNING: ", e.name, " — ", contents.error(),
                    " (file exists but unreadable, will download)"));
            outcome.downloads.push_back(e.name);
            continue;
        }
        uint32_t crc = crc32(*contents);
        if (crc == e.crc) continue;
        // A changed .cfg is fetched even when flagged optional: "x.cfg" goes to downloads, "x.dat"
        // with the same flag to the optional updates. The suffix test is case-sensitive.
        bool is_cfg = e.name.size() > 3 && e.name.ends_with(".cfg");
        if (!e.optional || is_cfg) {
            log(cat("[NET]   CRC mismatch (force download): ", e.name, " pkt=", e.crc, " file=", crc,
                    " (size=", contents->size(), ")"));
            outcome.downloads.push_back(e.name);
        } else {
            log(cat("[NET]   CRC mismatch (optional update): ", e.name, " pkt=", e.crc, " file=", crc,
                    " (size=", contents->size(), ")"));
            outcome.optional_updates.push_back(e.name);
        }
    }
    return outcome;
}

void apply_asset_check(NetClient& client, const AssetCheck& check, AssetCheckOutcome outcome) {
    if (check.serial != client.asset_check_serial) return;  // a newer list or another connection
    // Uses up the serial, so the same outcome is refused a second time: after check 8 the serial
    // is 9, and the next flush makes it 10.
    client.asset_check_serial += 1;
    std::vector<std::string>& downloads = outcome.downloads;
    std::vector<std::string>& optional_updates = outcome.optional_updates;
    if (!optional_updates.empty()) {
        client.log(cat("[NET] ", optional_updates.size(), " optional updates available (CRC mismatch, admin mode)"));
        client.push(AssetOptionalUpdates{optional_updates});
    }
    std::vector<std::string> unique_names;
    unique_names.reserve(check.entries.size());
    for (const auto& e : check.entries) unique_names.push_back(e.name);
    if (!downloads.empty()) {
        client.log(cat("[NET] ═══ Requesting ", downloads.size(), " file downloads from server ═══"));
        for (const auto& name : downloads) client.log("[NET]   Download: " + name);
        (void)send_reliable(client, 0, encode_file_batch_request(downloads), false);
        // Replaces the queue without requesting a single file yet; on_asset_update_info does that
        // when the server's sizes arrive.
        client.files_total = downloads.size();
        client.download_files = downloads;
        client.download_queue = downloads;
        client.download_active = false;
        client.bytes_done = 0;
        DownloadProgress p;
        p.current_file = downloads.front();
        p.files = downloads;
        p.files_total = downloads.size();
        client.push(std::move(p));
        client.ready_assets = std::move(unique_names);
        return;
    }
    client.log(cat("[NET] All ", check.entries.size(), " files match server CRC32s — no downloads needed"));
    finish_asset_check(client, std::move(unique_names));
}

void run_asset_check(NetClient& client) {
    std::optional<AssetCheck> check = take_asset_check(client);
    if (!check) return;
    AssetCheckOutcome outcome = compare_asset_files(*check, client.env.log);
    apply_asset_check(client, *check, std::move(outcome));
}

// Goes on with the next file rather than trying again. The skipped size is added to bytes_done so
// that the count can still reach bytes_total, and the name leaves the queue before push_progress,
// which reports the new head.
void time_out_download(NetClient& client) {
    std::string current = current_file(client);
    client.log("[NET] Download timeout for '" + current + "' — skipping");
    client.bytes_done += size_of(client, current);
    remove_from_queue(client, current);
    client.download_active = false;
    client.download_started_at.reset();
    push_progress(client);
    request_next_download(client);
}

// Takes the sizes for the requested batch, trims the queue to the files listed and starts it. A
// record is 32 bytes: 28 for the name, then a signed 32-bit size.
void on_asset_update_info(NetClient& client, ByteView payload) {
    Payload p{payload};
    std::vector<std::pair<std::string, int32_t>> records;
    for_each_record(payload, 32, 32, [&](size_t at) {
        std::string name = p.fixed_text(at, 28);
        if (!name.empty()) records.emplace_back(std::move(name), p.i32(at + 28));
    });
    client.log(cat("[NET] ═══ SC_AssetUpdateInfo: ", records.size(), " files to receive ═══"));
    client.download_sizes.clear();
    for (const auto& [name, size] : records) {
        client.log(cat("[NET]   Update: ", name, " (", size, " bytes compressed+header)"));
        // A negative size becomes 0; cast straight to unsigned it would be huge. If a name
        // repeats, its last size holds.
        client.download_sizes[name] = static_cast<uint64_t>(std::max<int32_t>(size, 0));
    }
    std::vector<std::string> skipped;
    for (const auto& name : client.download_queue)
        if (!client.download_sizes.count(name)) skipped.push_back(name);
    if (!skipped.empty()) {
        std::string list = "[";
        for (size_t i = 0; i < skipped.size(); ++i) list += (i ? ", \"" : "\"") + skipped[i] + "\"";
        client.log(cat("[NET] Skipping ", skipped.size(), " files not in server cache: ", list, "]"));
        std::erase_if(client.download_queue, [&](const std::string& n) { return !client.download_sizes.count(n); });
        // The total shrinks with the queue so that dropped files do not count as done: of 5 files
        // with 3 listed, files_done starts at 3 - 3 = 0 rather than 5 - 3 = 2.
        client.files_total = client.download_queue.size();
        client.download_files = client.download_queue;
    }
    uint64_t total = 0;
    for (const auto& name : client.download_queue) total += size_of(client, name);
    client.bytes_total = total;
    client.bytes_done = 0;
    client.log(cat("[NET] Total download bytes: ", total));
    if (!client.download_queue.empty()) {
        push_progress(client);
        request_next_download(client);
        return;
    }
    client.log("[NET] No downloadable files — finishing asset check");
    std::vector<std::string> ready = std::move(client.ready_assets);
    client.ready_assets.clear();
    finish_asset_check(client, std::move(ready));
}

// Handles one received file: the uncompressed size is at offset 1, the name in the 64 bytes from
// 9, the compressed data from 73. Whether or not it can be unpacked or saved, the file then leaves
// the queue, so one bad file does not hold up the rest.
void on_asset_update(NetClient& client, ByteView payload) {
    if (payload.size() <= 72) {
        client.log(cat("[NET] SC_AssetUpdate: payload too short (", payload.size(), ")"));
        return;
    }
    Payload p{payload};
    int32_t announced = p.i32(1);
    std::string name = p.fixed_text(9, 64);
    ByteView data = payload.subspan(73);
    client.log(cat("[NET] SC_AssetUpdate: ", name, " (", data.size(), " compressed → ", announced,
                   " uncompressed) header=[", hex_spaced_upper(data, 16), "]"));
    // The announced size bounds the output (the issue's cap), as does an absolute limit.
    size_t limit = announced > 0 ? std::min<size_t>(size_t(announced), kMaxDownloadedFile) : kMaxDownloadedFile;
    Result<Bytes> contents = inflate_capped(data, false, limit);
    if (!contents) {
        client.log("[NET]   Zlib failed: " + contents.error() + " — trying raw deflate");
        contents = inflate_capped(data, true, limit);
        if (!contents) client.log("[NET]   Deflate also failed: " + contents.error());
    }
    if (contents) {
        client.log(cat("[NET]   Decompressed ", contents->size(), " bytes for ", name));
        if (!client.morvask_path) {
            client.log("[NET]   WARNING: morvask_path not set — cannot save " + name);
        } else if (std::optional<std::string> path = confined_path(*client.morvask_path, name); !path) {
            client.log("[NET]   ERROR saving " + name + ": the name leaves the game folder — not written");
        } else {
            PendingFileWrite write{name, *path, std::move(*contents), std::nullopt};
            // asset_list holds each name once, so the first hit is the only one. A file not on the
            // list keeps no expected CRC.
            for (const auto& entry : client.asset_list)
                if (entry.name == name) {
                    write.expected_crc = entry.crc;
                    break;
                }
            client.pending_writes.push_back(std::move(write));
        }
    }
    // The write must be queued before this point, since request_next_download may push AssetReady
    // after the last file.
    client.bytes_done += size_of(client, name);
    remove_from_queue(client, name);
    client.download_active = false;
    client.download_started_at.reset();
    push_progress(client);
    request_next_download(client);
}

// Files are requested one at a time. The name stays at the head while in flight, and its removal
// is what moves the queue on.
void request_next_download(NetClient& client) {
    if (!client.download_queue.empty()) {
        const std::string& head = client.download_queue.front();
        client.log("[NET] Requesting file: " + head);
        (void)send_reliable(client, 0, encode_file_request(head), false);
        client.download_active = true;
        client.download_started_at = client.now();
        return;
    }
    client.log("[NET] ═══ All downloads complete ═══");
    std::vector<std::string> ready = std::move(client.ready_assets);
    client.ready_assets.clear();
    finish_asset_check(client, std::move(ready));
}

void finish_asset_check(NetClient& client, std::vector<std::string> names) {
    if (client.state == ConnState::InZone) {
        client.log(cat("[NET] downloads drained while in-zone — ", client.download_files.size(),
                       " file(s) saved, they apply on the next zone load (no AssetReady re-emit)"));
        return;
    }
    // A list shorter than the one behind the current checksum leaves it alone: after 300 files, a
    // batch of 12 changes nothing, while 300 or more replace it. AssetReady is pushed in both
    // cases.
    if (client.asset_list.size() < client.asset_checksum_files) {
        client.log(cat("[NET] Ignoring partial asset flush (", client.asset_list.size(), " < ",
                       client.asset_checksum_files, " files) — keeping checksum ", client.asset_checksum));
    } else {
        // Adds the CRCs the server sent, not those of the local files, and wraps at 32 bits:
        // 0xFFFFFFFF plus 2 gives 1.
        uint32_t sum = 0;
        for (const auto& e : client.asset_list) sum += e.crc;
        client.asset_checksum = sum;
        client.asset_checksum_files = client.asset_list.size();
        client.log(cat("[NET] ═══ Asset checksum = ", client.asset_checksum, " (", client.asset_checksum_files,
                       " files, sum of packet CRCs) ═══"));
    }
    client.push(AssetReady{std::move(names)});
}

// Extends the queue and totals instead of replacing them: after 5 finished files, 2 more give a
// total of 7 with 5 done.
void request_optional_updates(NetClient& client, const std::vector<std::string>& names) {
    if (names.empty()) return;
    client.log(cat("[NET] ═══ Requesting ", names.size(), " optional update downloads ═══"));
    for (const auto& name : names) client.log("[NET]   Download: " + name);
    (void)send_reliable(client, 0, encode_file_batch_request(names), false);
    client.files_total += names.size();
    client.download_files.insert(client.download_files.end(), names.begin(), names.end());
    client.download_queue.insert(client.download_queue.end(), names.begin(), names.end());
    client.download_active = false;
}

std::vector<PendingFileWrite> take_file_writes(NetClient& client) {
    std::vector<PendingFileWrite> writes = std::move(client.pending_writes);
    client.pending_writes.clear();
    return writes;
}

void write_downloaded_files(std::vector<PendingFileWrite> writes, const std::function<void(std::string_view)>& log) {
    for (auto& w : writes) {
        std::filesystem::path path(w.path);
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        struct stat info {};
        // lstat looks at the entry itself, so a symbolic link does not count as a regular file.
        // Adding the owner's write bit leaves the rest alone: 0444 becomes 0644. A file that does
        // not exist yet fails lstat and skips this.
        if (::lstat(w.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR)) {
            if (::chmod(w.path.c_str(), info.st_mode | S_IWUSR) == 0) log("[NET]   Cleared read-only flag on " + w.path);
        }
        // Replaced through a temporary file and a rename: the old file stays whole until
        // the new one is complete.
        if (Result<void> written = write_file_atomically(w.path, w.contents); !written) {
            log("[NET]   ERROR saving " + w.path + ": " + written.error());
            continue;
        }
        // Taken from the bytes in memory, and only for the log line: a file with a mismatch stays
        // on disk.
        uint32_t crc = crc32(w.contents);
        std::string status = !w.expected_crc          ? std::string("no pkt_crc to compare")
                             : *w.expected_crc != crc ? cat("MISMATCH (pkt=", *w.expected_crc, ")")
                                                      : std::string("MATCH");
        log(cat("[NET]   Saved ", w.path, " (", w.contents.size(), " bytes, CRC32=", crc, ", ", status, ")"));
    }
}

}  // namespace morvask::net
