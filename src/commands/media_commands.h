#pragma once
// Finishing screen recordings with the outside program ffmpeg: a stream-copy remux and a
// re-encode of WebM into H.264 MP4. ffmpeg is started from PATH with an argument vector,
// its output read concurrently, and stopped when the time limit passes.
//
// The user's files are never left worse than before: when the destination already
// exists (or is the source itself) ffmpeg writes a new file beside it that replaces the
// destination only on success, and the source is deleted only when it is not the result.

#include <chrono>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"

namespace morvask::commands {

struct FfmpegOptions {
    std::string program = "ffmpeg";
    std::chrono::milliseconds time_limit{std::chrono::hours(2)};
    Clock* clock = nullptr;  // the system clock when none
};

// The last four lines of ffmpeg's standard error, last first, joined with " | ".
std::string ffmpeg_error_tail(std::string_view standard_error);

// The path as ffmpeg must see it so that it is never read as an option.
std::string ffmpeg_path_argument(const std::string& path);

Result<std::string> remux_recording(const std::string& src_path, const std::string& dst_path,
                                    const FfmpegOptions& options = {});
Result<void> convert_webm_to_mp4(const std::string& webm_path, const std::string& mp4_path,
                                 const FfmpegOptions& options = {});

}  // namespace morvask::commands
