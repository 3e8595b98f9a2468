// Raw records of the archive commands and their JSON requests: the raw listing, the raw
// batch answer, the raw render answer, the request records and the lenient BLO directory
// walk. What decodes must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/blo_archive.h"
#include "archive/blo_listing.h"
#include "archive/entry_extraction.h"
#include "archive/sprite_batches.h"
#include "archive/sprite_requests.h"

using namespace morvask;
using namespace morvask::archive;

namespace {

template <class T>
void decode_requests(const Json& value) {
    auto decoded = try_json_decode<std::vector<T>>(value);
    if (!decoded) return;
    // Encoding and decoding again gives the same records.
    auto again = try_json_decode<std::vector<T>>(json_encode(*decoded));
    if (!again || json_encode(*again) != json_encode(*decoded)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView bytes(data, size);

    if (auto listing = decode_raw_listing(bytes)) {
        if (encode_raw_listing(*listing) != Bytes(bytes.begin(), bytes.end())) __builtin_trap();
    }
    if (auto batch = decode_raw_batch(bytes)) {
        if (encode_raw_batch(*batch) != Bytes(bytes.begin(), bytes.end())) __builtin_trap();
    }
    (void)decode_render_answer(bytes);

    if (auto parsed = parse_blo_directory(bytes)) {
        for (const auto& r : parsed->second)
            if (r.name.find('\0') != std::string::npos) __builtin_trap();
    }

    auto json = parse_json_strict(std::string_view(reinterpret_cast<const char*>(data), size));
    if (json) {
        decode_requests<ZpkBatchRequest>(*json);
        decode_requests<ZpkRenderRequest>(*json);
        decode_requests<ZpkThumbnailRequest>(*json);
        decode_requests<ZpkRgbaRequest>(*json);
        (void)try_json_decode<ZpkRgbaParams>(*json);
    }
    return 0;
}
