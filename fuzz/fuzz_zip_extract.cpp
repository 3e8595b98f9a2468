// Downloaded archives through the confined ZIP extractor: whatever the bytes, nothing is
// written outside the destination and the caps hold.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/zip_reader.h"

namespace fs = std::filesystem;

namespace {

// The folder is created on the first call and shared by every later run in the process. mkdtemp
// replaces the XXXXXX in place, which is why the pattern is a modifiable string.
const fs::path& work_folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = work_folder();
    const fs::path zip = root / "in.zip";
    const fs::path dest = root / "box" / "out";
    std::error_code ec;
    // Entries left by the previous input would otherwise be found by the check at the end. The
    // archive itself lies beside the box, not in it, so it does not disturb that check.
    fs::remove_all(root / "box", ec);
    fs::create_directories(dest);
    {
        // The inner block closes the stream, and so flushes it, before the extractor opens the
        // archive.
        std::ofstream out(zip, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    morvask::platform::ZipExtractOptions options;
    options.limits.max_entries = 2000;
    // This is 8,388,608 bytes for the whole archive; the check after extraction compares the
    // reported total with the same field.
    options.limits.max_total_bytes = 8 * 1024 * 1024;
    options.stop_on_copy_failure = false;
    morvask::platform::ZipExtractStats stats;
    (void)morvask::platform::extract_zip(zip, dest, options, &stats);
    if (stats.bytes_written > options.limits.max_total_bytes) __builtin_trap();
    // Only "out" may exist inside the box.
    for (const auto& entry : fs::directory_iterator(root / "box"))
        if (entry.path().filename() != "out") __builtin_trap();
    return 0;
}
