/*
 * Fetches entry bytes from BLO archives, looking in the entry cache before opening an archive and
 * storing there what it had to read. Single requests run through extract_single, and thin wrappers
 * turn its result into base64 or raw bytes. Batch requests are grouped by path so that one opened
 * archive serves a whole group, while all groups draw on one shared byte budget. Their results are
 * then sorted by index and encoded either as JSON records or as one raw body. decode_raw_batch is
 * the strict inverse of encode_raw_batch, so a change to the layout has to be made in both.
 */
#include "archive/entry_extraction.h"

#include <algorithm>
#include <map>

#include "archive/blo_archive.h"
#include "archive/entry_cache.h"
#include "archive/worker_pool.h"
#include "base/base64.h"
#include "base/log.h"

namespace morvask::archive {
namespace {

// Taking the top bit as the error flag leaves 31 bits of the length word for the payload size. An
// error text of 5 bytes is therefore announced as 0x80000005.
constexpr uint32_t kErrorBit = 0x80000000u;

std::string too_large_text(const std::string& name) {
    return "Entry '" + name + "' is too large to extract (2 GiB or more)";
}

// Failure texts differ between the single-entry JSON command and the others.
enum class Texts { json_single, binary_single };

// A file replaced between opening it and reading the entry is opened again, a few times.
constexpr int kReadAttempts = 8;

// The trimmed name is used for the cache, the archive lookup and the error texts alike, so padded
// spellings of a name share one cache record. The stored copy is labelled with the stamp and write
// count of the archive object that supplied the bytes, not with a new stat of the path, which
// could already describe a replacement file.
Result<Bytes> extract_single(const std::string& blo_path, const std::string& entry_name, Texts texts,
                             int attempts_left = kReadAttempts) {
    const std::string name = trim_entry_name(entry_name);
    if (auto cached = zpk_cache_lookup(blo_path, name)) return std::move(*cached);
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    auto archive = open_blo_cached(blo_path);
    if (!archive) {
        if (texts == Texts::binary_single) return make_error("Failed to mmap BLO: " + archive.error());
        return std::move(archive).take_error();
    }
    auto span = (*archive)->find_entry(name);
    if (!span) {
        if (texts == Texts::binary_single) return make_error("Entry '" + name + "' not found in BLO");
        return make_error("Entry '" + name + "' not found in BLO file");
    }
    if (span->size > kMaxEntrySize) return make_error(too_large_text(name));
    auto bytes = (*archive)->entry_bytes(span->offset, span->size);
    // A failed read is retried only when the file on disk no longer matches the opened archive.
    // With an unchanged stamp a retry would meet the same bad range again. The first call starts
    // with 8 attempts left, so at most 9 reads are tried before the error below is returned.
    if (!bytes && attempts_left > 0 && stat_file_stamp(blo_path) != (*archive)->stamp())
        return extract_single(blo_path, entry_name, texts, attempts_left - 1);  // replaced meanwhile: read the new file
    if (!bytes) return make_error("Entry data extends beyond file bounds");
    (void)zpk_cache_store(blo_path, name, *bytes, archive_version_of((*archive)->stamp(), (*archive)->write_count()));
    // Moving has to wait until the cache has been given the bytes, because the move empties them.
    return std::move(*bytes);
}

// One archive's requests, in batch order.
// Entries are taken from the batch's budget before they are read from the archive.
std::vector<ExtractedEntry> extract_group(const std::string& blo_path, const std::vector<const ZpkBatchRequest*>& group,
                                          BatchBudget& budget) {
    // Cache hits are appended during the first pass and misses during the second, so a group with
    // both can leave here out of batch order. extract_entries restores the order by sorting on
    // index.
    std::vector<ExtractedEntry> out;
    std::vector<const ZpkBatchRequest*> misses;
    for (const ZpkBatchRequest* r : group) {
        if (auto cached = zpk_cache_lookup(blo_path, r->entry_name)) {
            if (budget.take(cached->size()))
                out.push_back(ExtractedEntry{r->index, std::move(*cached)});
            else
                out.push_back(ExtractedEntry{r->index, batch_bytes_text(budget.limit())});
        } else {
            misses.push_back(r);
        }
    }
    // A group served wholly from the cache never opens its archive.
    if (misses.empty()) return out;
    auto archive = open_blo_cached(blo_path);
    for (const ZpkBatchRequest* r : misses) {
        // The archive is opened once for the group, so a failed open gives each miss its own
        // record with the same text. Every request yields exactly one record, whichever branch it
        // takes.
        if (!archive) {
            out.push_back(ExtractedEntry{r->index, archive.error()});
            continue;
        }
        auto span = (*archive)->find_entry(r->entry_name);
        if (!span) {
            out.push_back(ExtractedEntry{r->index, "Entry '" + r->entry_name + "' not found"});
            continue;
        }
        if (span->size > kMaxEntrySize) {
            out.push_back(ExtractedEntry{r->index, too_large_text(r->entry_name)});
            continue;
        }
        // The size comes from the archive's entry record, so an entry that would pass the limit is
        // refused before its bytes are copied into memory.
        if (!budget.take(span->size)) {
            out.push_back(ExtractedEntry{r->index, batch_bytes_text(budget.limit())});
            continue;
        }
        auto bytes = (*archive)->entry_bytes(span->offset, span->size);
        if (!bytes) {
            out.push_back(ExtractedEntry{r->index, std::string("Entry data beyond file bounds")});
            continue;
        }
        (void)zpk_cache_store(blo_path, r->entry_name, *bytes, archive_version_of((*archive)->stamp(), (*archive)->write_count()));
        out.push_back(ExtractedEntry{r->index, std::move(*bytes)});
    }
    return out;
}

}  // namespace

Result<Bytes> extract_blo_entry_bytes(const std::string& blo_path, const std::string& entry_name) {
    return extract_single(blo_path, entry_name, Texts::json_single);
}

Result<std::string> extract_blo_entry(const std::string& blo_path, const std::string& entry_name) {
    auto bytes = extract_blo_entry_bytes(blo_path, entry_name);
    if (!bytes) return std::move(bytes).take_error();
    return base64_encode(*bytes);
}

// The caller gets an empty result both for a failure and for an entry of zero length, and can tell
// them apart only by the logged line.
Bytes extract_blo_entry_binary(const std::string& blo_path, const std::string& entry_name) {
    auto bytes = extract_single(blo_path, entry_name, Texts::binary_single);
    if (!bytes) {
        log_line("[extract_blo_entry_binary] ", bytes.error());
        return {};
    }
    return std::move(bytes).value();
}

std::vector<ExtractedEntry> extract_entries(const std::vector<ZpkBatchRequest>& requests, const BatchLimits& limits) {
    // The groups share this budget while they run on the pool, so which requests are refused once
    // it runs short can depend on the order in which workers reach them.
    BatchBudget budget(limits.max_answer_bytes);
    // Groups in order of first appearance; exact path text equality.
    std::vector<std::string> paths;
    std::vector<std::vector<const ZpkBatchRequest*>> groups;
    std::map<std::string, size_t> group_of;
    for (const auto& r : requests) {
        // emplace leaves an existing path alone and returns its group number. For paths A, B, A
        // the groups become 0 and 1, and the third request joins group 0.
        auto [it, added] = group_of.emplace(r.blo_path, groups.size());
        if (added) {
            paths.push_back(r.blo_path);
            groups.emplace_back();
        }
        // The groups hold pointers into the caller's vector, which must stay unchanged until the
        // parallel map has returned.
        groups[it->second].push_back(&r);
    }
    auto per_group = ordered_parallel_map(groups.size(), [&](size_t g) { return extract_group(paths[g], groups[g], budget); });
    std::vector<ExtractedEntry> out;
    out.reserve(requests.size());
    for (auto& results : per_group)
        for (auto& r : results) out.push_back(std::move(r));
    // Requests that share an index all keep their records. The stable sort leaves those in the
    // order of groups, and within a group in the order extract_group produced.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return out;
}

std::vector<BatchEntryResult> extract_blo_entries_batch(const std::vector<ZpkBatchRequest>& requests,
                                                        const BatchLimits& limits) {
    std::vector<BatchEntryResult> out;
    for (auto& r : extract_entries(requests, limits)) {
        if (r.ok())
            out.push_back(BatchEntryResult{r.index, true, base64_encode(std::get<Bytes>(r.outcome)), std::nullopt});
        else
            out.push_back(BatchEntryResult{r.index, false, std::nullopt, std::get<std::string>(r.outcome)});
    }
    return out;
}

Bytes encode_raw_batch(const std::vector<ExtractedEntry>& results) {
    // The count takes 4 bytes and each result 8 more plus its payload, so a single 3-byte entry
    // needs 15. The sum is kept in 64 bits because several large entries together can pass 4 GiB.
    uint64_t total = 4;
    for (const auto& r : results)
        total += 8 + (r.ok() ? std::get<Bytes>(r.outcome).size() : std::get<std::string>(r.outcome).size());
    ByteWriter out;
    out.reserve(static_cast<size_t>(total));
    out.u32_le(static_cast<uint32_t>(results.size()));
    for (const auto& r : results) {
        out.u32_le(r.index);
        if (r.ok()) {
            const Bytes& data = std::get<Bytes>(r.outcome);  // under 2 GiB: larger entries became errors
            out.u32_le(static_cast<uint32_t>(data.size()));
            out.append(ByteView(data));
        } else {
            std::string_view text = std::get<std::string>(r.outcome);
            // The text is cut so that its length cannot reach into the flag bit. The reserved
            // total may then be larger than what is written, which does no harm.
            if (text.size() > kMaxEntrySize) text = text.substr(0, kMaxEntrySize);
            out.u32_le(static_cast<uint32_t>(text.size()) | kErrorBit);
            out.append(text);
        }
    }
    return out.take();
}

Bytes extract_blo_entries_batch_binary(const std::vector<ZpkBatchRequest>& requests, const BatchLimits& limits) {
    return encode_raw_batch(extract_entries(requests, limits));
}

Result<std::vector<ExtractedEntry>> decode_raw_batch(ByteView raw) {
    ByteReader in(raw);
    auto count = in.u32_le();
    if (!count) return make_error("raw batch: missing result count");
    // Each result needs at least 8 bytes, so this bounds the count before memory is reserved for
    // it. The product must be 64-bit: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
    // pass.
    if (uint64_t(*count) * 8 > in.remaining()) return make_error("raw batch: result count exceeds the data");
    std::vector<ExtractedEntry> out;
    out.reserve(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        auto index = in.u32_le();
        auto word = in.u32_le();
        if (!index || !word) return make_error("raw batch: result " + std::to_string(i) + " is cut short");
        // The flag is masked off before the length is used, since an error's word would otherwise
        // ask for over 2 GiB.
        auto payload = in.bytes(*word & ~kErrorBit);
        if (!payload) return make_error("raw batch: payload of result " + std::to_string(i) + " is cut short");
        if (*word & kErrorBit)
            out.push_back(ExtractedEntry{*index, std::string(payload->begin(), payload->end())});
        else
            out.push_back(ExtractedEntry{*index, Bytes(payload->begin(), payload->end())});
    }
    // Leftover bytes mean that the count and the body disagree, so the whole answer is refused
    // rather than partly accepted.
    if (in.remaining() != 0) return make_error("raw batch: trailing bytes");
    return out;
}

}  // namespace morvask::archive
