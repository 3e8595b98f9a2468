// Whole compiled-map files: header, manifest and texture-table frames, texture blobs.
// Whatever the bytes, the readers answer a value or an error text.
#include <cstddef>
#include <cstdint>

#include "imap/imap_readers.h"

using namespace morvask;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = imap::open_imap_bytes(Bytes(data, data + size), imap::VersionCheck::skip);
    if (!file) return 0;
    (void)imap::read_imap_manifest(*file);
    auto table = imap::read_imap_texture_table(*file);
    if (!table) return 0;
    size_t read = 0;
    for (const auto& texture : *table) {
        // The file's own claim bounds the output; keep the fuzzer's memory small.
        if (texture.uncompressed_size > (uint64_t(64) << 20) || ++read > 64) continue;
        auto rgba = imap::read_imap_texture(*file, texture);
        if (rgba && rgba->size() > texture.uncompressed_size) __builtin_trap();
    }
    return 0;
}
