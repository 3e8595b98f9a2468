// Outside archives through the strict BLO reader and the packed writer.
#include <cstddef>
#include <cstdint>

#include "formats/blo.h"

// Reads the input both as a directory alone and as a whole archive, and traps when only one of the
// two succeeds. An archive that reads is packed, and whatever the writer produces must have a
// readable directory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const morvask::ByteView bytes(data, size);
    morvask::Result<morvask::formats::BloDirectory> directory = morvask::formats::read_blo_directory(bytes);
    morvask::Result<morvask::formats::BloArchive> archive = morvask::formats::read_blo_bytes(bytes);
    if (directory.ok() != archive.ok()) __builtin_trap();
    if (archive.ok()) {
        morvask::Result<morvask::Bytes> packed = morvask::formats::write_blo_bytes(*archive);
        if (packed.ok() && !morvask::formats::read_blo_directory(*packed).ok()) __builtin_trap();
    }
    return 0;
}
