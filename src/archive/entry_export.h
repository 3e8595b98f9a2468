#pragma once
// Copying entries out of an archive into ordinary files, and putting an edited entry back.
// The exports read the file as it is now (no open-archive table, no entry cache).

#include <string>
#include <vector>

#include "base/result.h"

namespace morvask::archive {

// A name the bulk exports may join to their output folder: not empty, not "." or "..",
// and without slash, backslash, colon or NUL.
bool is_plain_file_name(const std::string& name);

Result<std::string> export_blo_entry(const std::string& blo_path, const std::string& entry_name,
                                     const std::string& output_path);
Result<std::vector<std::string>> export_blo_entries_bulk(const std::string& blo_path,
                                                         const std::vector<std::string>& entries,
                                                         const std::string& output_dir);
Result<std::vector<std::string>> export_all_blo_entries(const std::string& blo_path, const std::string& output_dir);
Result<std::string> update_blo_entry(const std::string& blo_path, const std::string& entry_name,
                                     const std::string& entry_data_base64);

}  // namespace morvask::archive
