#pragma once
// General file commands: the front end's access to files and folders anywhere on the
// user's disk. Paths are the user's own choice and are used as given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::commands {

// One hit of scan_directory_for_files.
struct FileEntry {
    std::string name;  // the file's name with its extension
    std::string path;  // the folder joined with the sub-folders and the name

    static constexpr auto json_fields = std::tuple{field("name", &FileEntry::name), field("path", &FileEntry::path)};
    bool operator==(const FileEntry&) const = default;
};

struct Base64File {
    std::string data;

    static constexpr auto json_fields = std::tuple{field("data", &Base64File::data)};
};

constexpr uint32_t kDefaultFindDepth = 3;

// Bounds of a folder walk, so a walk of "/" or of a huge tree ends quickly: folders deeper
// than `max_depth` below the start are not entered, and a walk that meets more than
// `max_entries` entries stops (find_files_recursive answers what it found so far,
// scan_directory_for_files fails with a text).
struct WalkLimits {
    uint32_t max_depth = 32;
    uint64_t max_entries = 200'000;
};
constexpr std::string_view kFileManagerProgram = "xdg-open";

// Stable sort by name_lowercase_less: names equal when lower-cased keep their order.
void sort_lowercased(std::vector<std::string>& texts);

// The part of a file name after its last dot; none for "x", ".profile", "." and "..".
std::optional<std::string> file_name_extension(std::string_view name);

Result<void> delete_file(const std::string& path);
bool file_exists(const std::string& path);
Result<Bytes> read_file_bytes(const std::string& path);
Result<Base64File> read_file_base64(const std::string& path);
// Decodes first, then replaces the file through a temporary file beside it, so a bad
// text or a failed write leaves an existing file as it was.
Result<void> write_file_base64(const std::string& path, const std::string& data);

std::vector<std::string> find_files_recursive(const std::string& directory, const std::string& extension,
                                              std::optional<uint32_t> max_depth, const WalkLimits& limits = {});
Result<std::vector<std::string>> list_directory_files(const std::string& directory,
                                                      const std::string& extension_prefix);
Result<std::vector<FileEntry>> scan_directory_for_files(const std::string& directory, const std::string& extension,
                                                       const WalkLimits& limits = {});
Result<std::string> find_available_filename(const std::string& base_path);

// The argument vector that shows `path` in the desktop's file manager: a folder opens
// itself, a file opens the folder that holds it. `path` must exist.
std::vector<std::string> file_manager_arguments(const std::string& path, std::string_view program = kFileManagerProgram);
// Starts the file manager without waiting for it.
Result<void> open_in_file_manager(const std::string& path, std::string_view program = kFileManagerProgram);

}  // namespace morvask::commands
