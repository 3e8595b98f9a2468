/*
 * Keeps copies of archive entries on disk and an index of them in memory. A store writes the data
 * file first, then records it under the index lock and evicts the oldest records past the byte
 * limit. A lookup finds the record, compares the archive's present state with the recorded one,
 * and only then reads the file. Folder and index sit behind separate locks, and lookups and stores
 * hold neither while reading or writing entry files. zpk_cache_init has to run first: until then
 * lookups miss and stores fail.
 */
#include "archive/entry_cache.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <vector>

#include "archive/archive_writes.h"
#include "base/crypto_library.h"
#include "base/file_io.h"
#include "base/json.h"
#include "base/log.h"
#include "base/os_error.h"
#include "base/poisonable_mutex.h"

namespace morvask::archive {
namespace {

constexpr const char* kCacheFolderName = "zpk_cache";
constexpr const char* kIndexFileName = "index.json";

struct CacheEntry {
    std::string hash;  // the entry key text "<archive path>::<entry name>", for people reading the index
    uint64_t size = 0;
    ArchiveVersion archive;
    uint64_t stored = 0;  // order of storing, for eviction (not written to the index file)
};

// The records, their total size and the order they were stored in: when the total passes
// the bound, the records stored first are evicted first.
struct CacheIndex {
    // Keyed by digest. Each record has exactly one by_age entry, under its stored number, and
    // total is the sum of the record sizes; put and erase keep the three in step.
    std::map<std::string, CacheEntry> records;
    std::map<uint64_t, std::string> by_age;
    uint64_t total = 0;
    uint64_t next = 0;

    void put(const std::string& digest, CacheEntry entry) {
        // Drops an earlier record of the same digest first. Otherwise its size would stay in total
        // and its old number in by_age: storing 40 bytes again as 50 would count 90 instead of 50.
        // The entry also becomes the newest.
        erase(digest);
        entry.stored = next++;
        by_age[entry.stored] = digest;
        total += entry.size;
        records[digest] = std::move(entry);
    }
    void erase(const std::string& digest) {
        auto it = records.find(digest);
        if (it == records.end()) return;
        // The by_age entry and the size are taken from the record, so the record itself goes last.
        by_age.erase(it->second.stored);
        total -= it->second.size;
        records.erase(it);
    }
    void clear() { *this = CacheIndex{}; }
    size_t size() const { return records.size(); }
};

// Atomic, so it can be changed without the index lock. A lowered limit evicts nothing by itself;
// the next store that fits does.
std::atomic<uint64_t> g_byte_limit{kDefaultCacheByteLimit};
using CacheDir = std::optional<std::filesystem::path>;

PoisonableSharedMutex<CacheDir>& cache_dir_slot() {
    static PoisonableSharedMutex<CacheDir> slot;
    return slot;
}

PoisonableSharedMutex<CacheIndex>& cache_index() {
    static PoisonableSharedMutex<CacheIndex> index;
    return index;
}

// Answers a copy, so callers do file work without holding the lock. An error means the lock
// failed, while an empty value means the cache has no folder yet; callers test for both.
Result<CacheDir> current_dir() {
    auto guard = cache_dir_slot().read();
    if (!guard) return std::move(guard).take_error();
    return **guard;
}

// Cache files are private, written whole beside their final name and renamed, unflushed: a
// cache file lost in a crash is made again. Leftovers of interrupted writes are swept once
// when the cache starts, not on every write.
Result<void> write_cache_file(const std::filesystem::path& target, ByteView data, std::string_view create_text,
                              std::string_view write_text) {
    AtomicWriteOptions options;
    options.exact_mode = 0600;
    options.sync = false;
    options.remove_leftovers = false;
    options.create_error_prefix = create_text;
    options.write_error_prefix = write_text;
    return write_file_atomically(target, data, options);
}

// Loaded keys later name the files that eviction removes, so only text in the form zpk_cache_key
// produces is accepted as one.
bool is_digest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Neither the storing order nor the archive's write count is saved, as both only have meaning
// within one run.
Json index_to_json(const CacheIndex& index) {
    Json out = Json::object();
    for (const auto& [digest, entry] : index.records)
        out[digest] = Json{{"hash", entry.hash},
                           {"size", entry.size},
                           {"blo_size", entry.archive.size},
                           {"blo_mtime_ns", entry.archive.mtime_ns}};
    return out;
}

// Records that lack the archive's size and time (or are malformed) cannot be checked
// against their archive and are dropped.
std::optional<CacheIndex> index_from_json(const std::string& text) {
    // Text that is not a JSON object rejects the whole index, while a bad record inside it costs
    // only that record.
    auto parsed = parse_json_strict(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    CacheIndex index;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        const Json& v = it.value();
        if (!is_digest(it.key()) || !v.is_object()) continue;
        auto hash = v.find("hash");
        auto size = v.find("size");
        auto blo_size = v.find("blo_size");
        auto blo_mtime = v.find("blo_mtime_ns");
        if (hash == v.end() || size == v.end() || blo_size == v.end() || blo_mtime == v.end()) continue;
        // Sizes must be unsigned, so -1 is refused, but the time may be negative, as for a file
        // dated before 1970.
        if (!hash->is_string() || !size->is_number_unsigned() || !blo_size->is_number_unsigned() ||
            !blo_mtime->is_number_integer())
            continue;
        // put gives out fresh storing numbers, so after a restart the eviction order follows the
        // order of this loop, not the order of the earlier stores. The write count is left at 0.
        index.put(it.key(), CacheEntry{hash->get<std::string>(), size->get<uint64_t>(),
                                       ArchiveVersion{blo_size->get<uint64_t>(), blo_mtime->get<int64_t>()}});
    }
    return index;
}

// Two characters per byte, high half first: 0xAF becomes "af".
std::string hex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

}  // namespace

// SHA-256 over the path length, the path, "::" and the name. Its 32 bytes give the 64 characters
// is_digest expects. Changing any hashed part renames all entries, so files already stored would
// no longer be found.
std::string zpk_cache_key(const std::string& blo_path, const std::string& entry_name) {
    // The path's byte length goes first, so ("a", "b::c") and ("a::b", "c"), whose key
    // texts are equal, still get two digests and two files.
    uint8_t length[8];
    uint64_t n = blo_path.size();
    // Lowest byte first, whatever the machine's byte order: a length of 300 (0x12C) is hashed as
    // 2C 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(n >> (8 * i));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    EVP_MD_CTX* ctx = crypto().MD_CTX_new();
    crypto().DigestInit_ex(ctx, crypto().sha256(), nullptr);
    crypto().DigestUpdate(ctx, length, sizeof length);
    crypto().DigestUpdate(ctx, blo_path.data(), blo_path.size());
    crypto().DigestUpdate(ctx, "::", 2);
    crypto().DigestUpdate(ctx, entry_name.data(), entry_name.size());
    crypto().DigestFinal_ex(ctx, digest, &digest_size);
    crypto().MD_CTX_free(ctx);
    return hex(digest, digest_size);
}

// Only a folder or lock failure is an error. A missing, unreadable or malformed index.json leaves
// the index in memory as it was and the start still succeeds.
Result<void> zpk_cache_init(const std::filesystem::path& app_data_dir) {
    std::filesystem::path dir = app_data_dir / kCacheFolderName;
    // The application's data folder and the cache are private to the user.
    if (Result<void> made = create_private_folder(app_data_dir.string()); !made)
        return make_error("Failed to create cache directory: " + made.error());
    if (Result<void> made = create_private_folder(dir.string()); !made)
        return make_error("Failed to create cache directory: " + made.error());
    remove_stale_temp_files(dir.string());
    {
        auto guard = cache_dir_slot().write();
        if (!guard) return std::move(guard).take_error();
        **guard = dir;
    }
    std::filesystem::path index_path = dir / kIndexFileName;
    struct stat st {};
    if (::stat(index_path.c_str(), &st) == 0) {
        if (auto bytes = read_whole_file(index_path)) {
            if (auto loaded = index_from_json(std::string(bytes->begin(), bytes->end()))) {
                // The loaded index replaces the one in memory as a whole; nothing is merged.
                auto guard = cache_index().write();
                if (!guard) return std::move(guard).take_error();
                **guard = std::move(*loaded);
            }
        }
    }
    auto guard = cache_index().read();
    if (!guard) return std::move(guard).take_error();
    log_line("[ZpkCache] ", "Initialized with " + std::to_string((*guard)->size()) + " cached entries");
    return {};
}

// Every failure on the way, a failed lock included, is answered as a miss, so the caller can
// simply read the archive instead.
std::optional<Bytes> zpk_cache_lookup(const std::string& blo_path, const std::string& entry_name) {
    std::string digest = zpk_cache_key(blo_path, entry_name);
    auto dir = current_dir();
    if (!dir || !*dir) return std::nullopt;
    CacheEntry entry;
    {
        auto guard = cache_index().read();
        if (!guard) return std::nullopt;
        auto it = (*guard)->records.find(digest);
        if (it == (*guard)->records.end()) return std::nullopt;
        // Copied so that the lock is free before the archive is examined and the file read.
        entry = it->second;
    }
    const uint64_t writes = archive_write_count(blo_path);
    auto stamp = stat_file_stamp(blo_path);
    // The write count is compared along with size and time, so a counted write is noticed even if
    // it leaves both of those the same.
    if (!stamp || archive_version_of(*stamp, writes) != entry.archive) return std::nullopt;  // changed or gone
    auto bytes = read_whole_file(**dir / (digest + ".zpk"));
    if (!bytes || bytes->size() != entry.size) return std::nullopt;  // removed or cut by hand
    return std::move(*bytes);
}

Result<void> zpk_cache_store(const std::string& blo_path, const std::string& entry_name, ByteView bytes,
                             ArchiveVersion version) {
    std::string digest = zpk_cache_key(blo_path, entry_name);
    auto dir = current_dir();
    if (!dir) return std::move(dir).take_error();
    if (!*dir) return make_error("Cache not initialized");
    const uint64_t limit = g_byte_limit.load();
    if (bytes.size() > limit) return {};  // would evict everything and still not fit
    // Written before the record is added, so a failed write leaves the index untouched.
    auto written = write_cache_file(**dir / (digest + ".zpk"), bytes, "Failed to create cache file: ",
                                    "Failed to write cache file: ");
    if (!written) return written;
    size_t count = 0;
    std::vector<std::string> evicted;
    {
        auto guard = cache_index().write();
        if (!guard) return std::move(guard).take_error();
        CacheIndex& index = **guard;
        index.put(digest, CacheEntry{blo_path + "::" + entry_name, bytes.size(), version});
        // The new record is the newest and fits the limit alone, so the loop ends before reaching
        // it. With a limit of 100 and records of 40 and 50, storing 30 makes 120; evicting the 40
        // leaves 80 and stops.
        while (index.total > limit && !index.by_age.empty()) {
            // A copy, because erase destroys the by_age string it came from.
            std::string oldest = index.by_age.begin()->second;
            index.erase(oldest);
            evicted.push_back(std::move(oldest));
        }
        count = index.size();
    }
    // Files are removed after the lock is released. A failed removal is ignored, since the record
    // is already gone.
    for (const std::string& victim : evicted) {
        std::error_code ignored;
        std::filesystem::remove(**dir / (victim + ".zpk"), ignored);
    }
    // Counts the records held after eviction, not the stores made: going from 99 to 100 writes the
    // index, and so does storing an entry again while 100 are held. Changes in between reach the
    // disk through flush_zpk_cache.
    if (count % kIndexWriteInterval == 0) return zpk_cache_save_index(**dir);
    return {};
}

Result<void> zpk_cache_save_index(const std::filesystem::path& cache_dir) {
    // The shared lock is held until the file is written, so lookups can continue while stores
    // wait.
    auto guard = cache_index().read();
    if (!guard) return std::move(guard).take_error();
    std::string text;
    // dump can throw; the exception is turned into an error text here so that callers only deal
    // with a Result.
    try {
        text = index_to_json(**guard).dump();
    } catch (const Json::exception& e) {
        return make_error(std::string("Failed to serialize index: ") + e.what());
    }
    return write_cache_file(cache_dir / kIndexFileName,
                            ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                            "Failed to write index: ", "Failed to write index: ");
}

// The number of records, then their total bytes; both are 0 when the lock fails.
std::pair<uint64_t, uint64_t> get_zpk_cache_stats() {
    auto guard = cache_index().read();
    if (!guard) return {0, 0};
    return {(*guard)->size(), (*guard)->total};
}

Result<void> flush_zpk_cache() {
    auto dir = current_dir();
    if (!dir) return std::move(dir).take_error();
    if (!*dir) return make_error("Cache not initialized");
    return zpk_cache_save_index(**dir);
}

// Empties the index before touching the files, so lookups already miss while the files are being
// removed. The folder itself stays and remains in use.
Result<void> clear_zpk_cache() {
    auto dir = current_dir();
    if (!dir) return std::move(dir).take_error();
    if (!*dir) return make_error("Cache not initialized");
    {
        auto guard = cache_index().write();
        if (!guard) return std::move(guard).take_error();
        (*guard)->clear();
    }
    std::error_code error;
    // The error code form does not throw; a listing error ends the loop quietly and the rest of
    // the files stay.
    for (std::filesystem::directory_iterator it(**dir, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // Exactly the extension "zpk": old.ZPK and notes.txt stay.
        std::string name = path.filename().string();
        size_t dot = name.rfind('.');
        // A dot at position 0 is no extension, so a file named just ".zpk" stays, while "ab.zpk"
        // has its dot at 2 and goes.
        if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "zpk") continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) std::filesystem::remove(path, ignored);
    }
    std::error_code ignored;
    // Without this the next start would load records whose files are gone.
    std::filesystem::remove(**dir / kIndexFileName, ignored);
    return {};
}

void zpk_cache_set_byte_limit(uint64_t bytes) { g_byte_limit.store(bytes); }

// Resets memory only; files on disk are left, and a later zpk_cache_init can load their index
// again.
void zpk_cache_reset_for_tests() {
    g_byte_limit.store(kDefaultCacheByteLimit);
    if (auto guard = cache_dir_slot().write()) **guard = std::nullopt;
    if (auto guard = cache_index().write()) (*guard)->clear();
}

}  // namespace morvask::archive
