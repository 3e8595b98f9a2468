#pragma once
// Reading archive entries: one entry as base64 or raw bytes, and batches of entries from
// many archives (JSON records or one raw body), each consulting the entry cache first.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "archive/batch_limits.h"
#include "archive/sprite_requests.h"
#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::archive {

struct BatchEntryResult {
    uint32_t index = 0;
    bool success = false;
    std::optional<std::string> data;   // base64 of the entry on success
    std::optional<std::string> error;  // the failure text otherwise
    static constexpr auto json_fields =
        std::tuple{field("index", &BatchEntryResult::index), field("success", &BatchEntryResult::success),
                   field("data", &BatchEntryResult::data), field("error", &BatchEntryResult::error)};
};

// One result of a batch before encoding: the entry's bytes or the failure text.
struct ExtractedEntry {
    uint32_t index = 0;
    std::variant<Bytes, std::string> outcome;
    bool ok() const { return outcome.index() == 0; }
};

// The entry's bytes, with the texts of the single-entry JSON command.
Result<Bytes> extract_blo_entry_bytes(const std::string& blo_path, const std::string& entry_name);
Result<std::string> extract_blo_entry(const std::string& blo_path, const std::string& entry_name);
// Never fails: a failure writes its line to standard error and answers no bytes.
Bytes extract_blo_entry_binary(const std::string& blo_path, const std::string& entry_name);

// Groups by archive path, works the groups on the pool, answers ascending by index. The
// entries of one call hold at most `limits.max_answer_bytes` together; requests past it
// get their failure record.
std::vector<ExtractedEntry> extract_entries(const std::vector<ZpkBatchRequest>& requests, const BatchLimits& limits = {});
std::vector<BatchEntryResult> extract_blo_entries_batch(const std::vector<ZpkBatchRequest>& requests,
                                                        const BatchLimits& limits = {});
Bytes extract_blo_entries_batch_binary(const std::vector<ZpkBatchRequest>& requests, const BatchLimits& limits = {});

// The raw batch answer: u32 count; per result u32 index, u32 length word (bit 31 set for
// an error text), payload.
Bytes encode_raw_batch(const std::vector<ExtractedEntry>& results);
Result<std::vector<ExtractedEntry>> decode_raw_batch(ByteView raw);

}  // namespace morvask::archive
