#pragma once
// The re-check of a written archive. Its old entries go to the new file byte for byte from
// the old archive in memory, so they are linted there while the disk takes the file; what
// is read back from the file is its directory and the new entry. The report is the one
// lint_blo gives for the whole written file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/result.h"
#include "formats/blo.h"
#include "formats/zpk_lint.h"

namespace morvask::tools::zpk_convert {

// Findings of every packed entry but the new one (nothing at its place), by directory position.
using EntryFindings = std::vector<std::optional<std::vector<formats::Finding>>>;

// Position of the entry whose data is `sprite` in the packed archive; none when absent.
std::optional<size_t> new_entry_position(const formats::PackedBlo& packed, ByteView sprite);

// Lints the packed entries other than `new_entry`, from the bytes they were packed from.
EntryFindings lint_old_entries(const formats::PackedBlo& packed, std::optional<size_t> new_entry, uint32_t authored_flags);

// Reads the written archive at `path` back (its directory and the new entry) and lints it
// with the old entries' findings from `old_findings`. When the directory read back is not
// the one packed, the whole file is read and linted instead. Errors: the system's text of
// a failed read.
Result<formats::BloLintReport> recheck_written_archive(const std::string& path, const formats::PackedBlo& packed,
                                                       std::optional<size_t> new_entry,
                                                       const EntryFindings& old_findings, uint32_t authored_flags);

}  // namespace morvask::tools::zpk_convert
