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

// The two timer steps of client_tick: the flush of the batched asset list after a quiet
// period, and the time-out of a file request.
void run_asset_timers(NetClient& client);
void flush_asset_info_batch(NetClient& client);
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
