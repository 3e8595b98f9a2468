// Manifest and texture-table text, and the compiler's argument: what decodes must encode
// and decode again to the same records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imap/records.h"

using namespace morvask;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto manifest = imap::parse_imap_manifest(text)) {
        const Json encoded = imap::manifest_to_json(*manifest);
        auto again = imap::parse_imap_manifest(encoded.dump());
        if (!again || imap::manifest_to_json(*again) != encoded) __builtin_trap();
    }
    if (auto table = imap::parse_imap_texture_table(text)) {
        if (imap::collect_texture_ids(*table).size() != table->size()) __builtin_trap();
    }
    if (auto parsed = parse_json_strict(text)) (void)imap::decode_compile_map_input(*parsed);
    return 0;
}
