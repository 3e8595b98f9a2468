#pragma once
// The hand-off mode: another tool writes a small JSON file beside its output and the
// converter takes the job from it. Paths inside it are relative to folders derived from
// the file's own path, by text alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tools/zpk_convert/options.h"

namespace morvask::tools::zpk_convert {

// A hostile or mistaken path (a device, a huge file) must not be read without end.
constexpr uint64_t kMaxHandoffFileSize = 16 * 1024 * 1024;

// The path without its last component ("" for a bare name); none for "", "/" or "//".
std::optional<std::string> path_parent(std::string_view path);

// `name` appended to `folder` with one "/"; an absolute `name` or an empty `folder` gives `name`.
std::string path_join(std::string_view folder, std::string_view name);

// The folder that holds the hand-off file ("." when the path has no parent), and the folder
// above it, against which an explicit "sheet" is named.
std::string handoff_folder(std::string_view handoff_path);
std::string sheet_base_folder(std::string_view handoff_folder);

// Whether a "pack" text may form the archive name "o_<pack>.blo" inside the hand-off folder.
bool is_safe_pack_name(std::string_view pack);

// The job from the file named by the "handoff" option (and the "blo" option when given).
Result<ConvertJob> read_handoff_file(const OptionMap& options);

}  // namespace morvask::tools::zpk_convert
