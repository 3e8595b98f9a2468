#include "commands/media_commands.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "base/file_io.h"
#include "base/os_error.h"
#include "commands/lossy_utf8.h"
#include "platform/process.h"

namespace morvask::commands {

namespace {

// What one ffmpeg command says in its failure texts.
struct FfmpegTexts {
    const char* not_found_hint;  // after "ffmpeg not found: " + cause
    const char* failed;          // before the error tail
};
constexpr FfmpegTexts kRemuxTexts{". Install ffmpeg and add it to PATH.", "ffmpeg remux failed: "};
constexpr FfmpegTexts kConvertTexts{". Install ffmpeg and add to PATH.", "ffmpeg failed: "};

struct FileIdentity {
    dev_t device;
    ino_t inode;
    mode_t mode;
};

std::optional<FileIdentity> identify(const std::string& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_mode};
}

bool same_file(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    return a && b && a->device == b->device && a->inode == b->inode;
}

// A new, empty file beside `path` with the same extension (ffmpeg picks the container
// by it), e.g. "clip.mp4" -> "clip.mp4.part-Ab12Cd.mp4".
Result<std::string> reserve_sibling(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(dot) : "";
    std::string name = path + ".part-XXXXXX" + extension;
    int fd = ::mkstemps(name.data(), int(extension.size()));
    if (fd < 0) return make_error(os_error_text(errno));
    ::close(fd);
    return name;
}

// ffmpeg would wait for ever on a FIFO or read a device without end: its input is checked
// here, opened without blocking, and must be a regular file.
Result<void> refuse_irregular_input(const std::string& path, const FfmpegTexts& texts) {
    if (Result<uint64_t> size = regular_file_size(path); !size)
        return make_error(std::string(texts.failed) + "cannot read the input " + path + ": " + size.error());
    return {};
}

// Runs ffmpeg with `arguments` followed by the output path, then settles the files:
// on success the output replaces `output_path` and `source` is deleted unless it is the
// result; on failure only what this call wrote is deleted.
Result<void> run_ffmpeg(std::vector<std::string> arguments, const std::string& source, const std::string& output_path,
                        const FfmpegOptions& options, const FfmpegTexts& texts) {
    const auto source_identity = identify(source);
    const auto existing_output = identify(output_path);
    std::string written = output_path;
    if (existing_output) {
        auto sibling = reserve_sibling(output_path);
        if (!sibling) return make_error(std::string(texts.failed) + "cannot create a file beside the output: " + sibling.error());
        written = *sibling;
    }
    arguments.push_back(ffmpeg_path_argument(written));

    platform::ProcessRequest request;
    request.program = options.program;
    request.arguments = std::move(arguments);
    request.time_limit = options.time_limit;
    request.max_output_bytes = 1024 * 1024;
    auto outcome = platform::run_process(request, options.clock ? *options.clock : system_clock());
    if (!outcome) {
        if (existing_output) ::unlink(written.c_str());
        return make_error("ffmpeg not found: " + outcome.error() + texts.not_found_hint);
    }
    if (!outcome->succeeded()) {
        ::unlink(written.c_str());
        if (outcome->timed_out)
            return make_error(std::string(texts.failed) + "ffmpeg did not finish within " +
                              std::to_string(options.time_limit.count() / 1000) + " seconds and was stopped");
        return make_error(texts.failed + ffmpeg_error_tail(outcome->stderr_text));
    }
    if (existing_output) {
        ::chmod(written.c_str(), existing_output->mode & 07777);
        if (::rename(written.c_str(), output_path.c_str()) != 0) {
            const int error = errno;
            ::unlink(written.c_str());
            return make_error(std::string(texts.failed) + "cannot replace " + output_path + ": " + os_error_text(error));
        }
    }
    // The result took the source's place when both name the same file: keep it.
    if (!same_file(source_identity, existing_output)) ::unlink(source.c_str());
    return {};
}

}  // namespace

std::string ffmpeg_error_tail(std::string_view standard_error) {
    const std::string text = lossy_utf8(standard_error);
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    std::string tail;
    for (size_t taken = 0; taken < 4 && taken < lines.size(); ++taken) {
        if (taken > 0) tail += " | ";
        tail += lines[lines.size() - 1 - taken];
    }
    return tail;
}

std::string ffmpeg_path_argument(const std::string& path) {
    if (!path.empty() && path[0] == '-') return "./" + path;
    return path;
}

Result<std::string> remux_recording(const std::string& src_path, const std::string& dst_path,
                                    const FfmpegOptions& options) {
    struct stat info{};
    if (::stat(src_path.c_str(), &info) != 0) return make_error("recording not found: " + src_path);
    if (auto refused = refuse_irregular_input(src_path, kRemuxTexts); !refused) return std::move(refused).take_error();
    std::vector<std::string> arguments = {"-y", "-fflags", "+genpts", "-i", ffmpeg_path_argument(src_path),
                                          "-c", "copy", "-movflags", "+faststart"};
    if (auto done = run_ffmpeg(std::move(arguments), src_path, dst_path, options, kRemuxTexts); !done)
        return std::move(done).take_error();
    return dst_path;
}

Result<void> convert_webm_to_mp4(const std::string& webm_path, const std::string& mp4_path,
                                 const FfmpegOptions& options) {
    // A missing source is ffmpeg's to report; anything else must be a regular file.
    struct stat info{};
    if (::stat(webm_path.c_str(), &info) == 0) {
        if (auto refused = refuse_irregular_input(webm_path, kConvertTexts); !refused) return refused;
    }
    std::vector<std::string> arguments = {"-y", "-fflags", "+genpts", "-i", ffmpeg_path_argument(webm_path),
                                          "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:v", "libx264",
                                          "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p",
                                          "-movflags", "+faststart"};
    return run_ffmpeg(std::move(arguments), webm_path, mp4_path, options, kConvertTexts);
}

}  // namespace morvask::commands
