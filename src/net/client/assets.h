#pragma once
// The in-protocol asset check: the server's asset list compared with the files under the
// game install folder, the requests for missing or changed files, their download and the
// end of the check (AssetReady).
//
// Downloaded files are not written while the NetState lock is held: the SC_AssetUpdate
// handler decompresses and checks the file and queues it in `pending_writes`; the caller
// takes the queue under the lock (take_file_writes) and writes it after releasing the lock
// (write_downloaded_files), before it hands the drained events on, so the front end never
// sees AssetReady before the file is on disk.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "net/client/net_client.h"

namespace morvask::net {

// A decompressed file is never larger than this, whatever the server announces.
inline constexpr size_t kMaxDownloadedFile = 64u * 1024 * 1024;
// What one asset list may hold between two flushes; SC_AssetInfo entries beyond either
// bound are dropped with one log line.
inline constexpr size_t kMaxAssetInfoEntries = 16384;
inline constexpr size_t kMaxAssetInfoNameBytes = 1024 * 1024;
// SC_AssetInfo packets of one list whose raw bytes are logged.
inline constexpr uint32_t kAssetInfoRawDumps = 8;

// The two timer steps of client_tick: the flush of the batched asset list after a quiet
// period, and the time-out of a file request.
void run_asset_timers(NetClient& client);
// Takes the batch, drops repeated names and replaces asset_list; the comparison with the
// install folder is left in `pending_asset_check`.
void flush_asset_info_batch(NetClient& client);

// The comparison of a flushed list, in three steps so the file reads and the line per name
// happen outside the NetState lock: take the check under the lock, compare without it, and
// apply the outcome under the lock again (dropped when a newer flush, a disconnect or a
// reconnect came in between).
struct AssetCheckOutcome {
    std::vector<std::string> downloads;
    std::vector<std::string> optional_updates;
};
std::optional<AssetCheck> take_asset_check(NetClient& client);
AssetCheckOutcome compare_asset_files(const AssetCheck& check, const std::function<void(std::string_view)>& log);
void apply_asset_check(NetClient& client, const AssetCheck& check, AssetCheckOutcome outcome);
// All three at once, for a caller that holds the client without a lock to release.
void run_asset_check(NetClient& client);
void time_out_download(NetClient& client);

void request_next_download(NetClient& client);
void finish_asset_check(NetClient& client, std::vector<std::string> names);
// The files the user accepted among the optional updates.
void request_optional_updates(NetClient& client, const std::vector<std::string>& names);

// `root` joined with a server-supplied file name, or nothing when the name is empty, holds a
// NUL, is absolute or has a ".." component.
std::optional<std::string> confined_path(const std::string& root, std::string_view name);

// Inflates a zlib (or, with `raw`, a raw deflate) stream of at most `limit` bytes.
Result<Bytes> inflate_capped(ByteView data, bool raw, size_t limit);

std::vector<PendingFileWrite> take_file_writes(NetClient& client);
// Writes each file (creating its folders, clearing a read-only bit, replacing atomically)
// and logs the outcome through `log`.
void write_downloaded_files(std::vector<PendingFileWrite> writes, const std::function<void(std::string_view)>& log);

}  // namespace morvask::net
