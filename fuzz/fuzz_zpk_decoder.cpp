// Outside sprites through the structural parser and the strict frame decoder; what
// decodes must encode and decode back to the same pixels.
#include <cstddef>
#include <cstdint>

#include "formats/zpk_codec.h"

using namespace morvask;
using namespace morvask::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView bytes(data, size);
    Result<ZpkStructure> structure = parse_zpk_structure(bytes);
    if (!structure) return 0;
    // Frames are read from a view that begins at the offset given by the parsed structure, not at
    // the start of the input.
    const ByteView frame_data = bytes.subspan(static_cast<size_t>(structure->frame_data_offset));
    const bool raw = (structure->header.compression_flags & zpk_flags::kNoCompression) != 0;
    for (const ZpkFrameInfo& frame : structure->frames) {
        // The two readers are compared in one direction: if the decoder accepts a frame, the scan
        // must accept it too and consume as many bytes. A frame that the decoder rejects is
        // skipped whatever the scan said.
        Result<ZpkFrameScan> scan = scan_zpk_frame(frame_data, frame, raw);
        Result<ZpkDecodedFrame> decoded = decode_zpk_frame(frame_data, frame, raw);
        if (!decoded) continue;
        if (!scan || scan->consumed != decoded->consumed) __builtin_trap();
        if (decoded->pixels.size() > (1u << 20)) continue;  // keeps each run quick
        const Bytes coded = encode_zpk_frame(decoded->pixels, decoded->width, decoded->height);
        // The encoder's output holds this one frame alone, so only the width and height carry over
        // and the other fields are zero. It is decoded with raw as false, even when the sprite had
        // the no-compression flag.
        const ZpkFrameInfo again{0, 0, frame.width, frame.height, 0};
        Result<ZpkDecodedFrame> round_trip = decode_zpk_frame(coded, again, false);
        if (!round_trip || round_trip->pixels != decoded->pixels || round_trip->consumed != coded.size())
            __builtin_trap();
    }
    return 0;
}
