#pragma once
// The front end compiled into the program: a read-only table of URL paths and their
// brotli-compressed bytes (made at build time from the Vite output), and how a page
// request is answered from it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::shell {

// One embedded file; the layout matches the table the build writes in assembler.
struct EmbeddedFile {
    const char* path;  // URL path, e.g. "/assets/index-1a2b3c4d.js" (not NUL-terminated)
    uint64_t path_size;
    const uint8_t* data;  // brotli stream
    uint64_t size;
    uint64_t raw_size;

    std::string_view key() const { return {path, static_cast<size_t>(path_size)}; }
};

using EmbeddedTable = std::span<const EmbeddedFile>;

// A file ready to answer a request with.
struct ServedFile {
    Bytes body;
    std::string content_type;
};

// The content type for a path's extension ("application/octet-stream" when unknown).
std::string content_type_for(std::string_view path);

// Decompresses a brotli stream whose decompressed size is known; anything else is an error.
Result<Bytes> brotli_decompress(ByteView compressed, uint64_t expected_size);

// Answers a page request: the path (query and fragment removed) is looked up exactly;
// "/" is "/index.html". Empty when no file has that path.
std::optional<Result<ServedFile>> serve_embedded(EmbeddedTable table, std::string_view request_target);

}  // namespace morvask::shell
