/*
 * Answers page requests from a compressed in-memory table. serve_embedded turns the request target
 * into a key, finds the file, has brotli_decompress unpack and check it, and adds the type that
 * content_type_for picks from the extension. Nothing is cached, so each served request
 * decompresses its file again.
 */
#include "shell/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace morvask::shell {

namespace {

// Larger than the biggest file the front end ships; a table claiming more is broken.
constexpr uint64_t kMaxEmbeddedFileSize = 512ull << 20;

// Keys are lower case and include the dot, as content_type_for compares them. The array length is
// written out, so adding a row means raising it too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},
    {".wasm", "application/wasm"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".rtf", "application/rtf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wav", "audio/wav"},
    {".mp3", "audio/mpeg"},
    {".ogg", "audio/ogg"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".xml", "application/xml"},
    {".glsl", "text/plain; charset=utf-8"},
}};

}  // namespace

std::string content_type_for(std::string_view path) {
    // A dot before the last slash belongs to a directory: "/v1.2/readme" has no extension, while
    // "/img/Logo.PNG" gives ".PNG", lowered to ".png" and answered as image/png.
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [known, type] : kContentTypes)
        if (known == ext) return std::string(type);
    return "application/octet-stream";
}

Result<Bytes> brotli_decompress(ByteView compressed, uint64_t expected_size) {
    // Checked before the allocation, so a wrong size in the table cannot ask for a huge buffer.
    if (expected_size > kMaxEmbeddedFileSize) return make_error("embedded file too large");
    Bytes out(static_cast<size_t>(expected_size));
    // One spare byte tells a stream that decodes to more than announced from an exact fit.
    out.push_back(0);
    // Goes in as the buffer's capacity and comes back as the number of bytes written. With 100
    // bytes announced the capacity is 101: a stream of 101 bytes succeeds but fails the size
    // comparison, and a longer one does not fit.
    size_t decoded = out.size();
    BrotliDecoderResult result =
        BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded, out.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != expected_size)
        return make_error("embedded file is damaged");
    out.resize(decoded);
    return out;
}

std::optional<Result<ServedFile>> serve_embedded(EmbeddedTable table, std::string_view request_target) {
    std::string_view path = request_target.substr(0, request_target.find_first_of("?#"));
    if (path == "/") path = "/index.html";
    auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedFile& f) { return f.key() == path; });
    // No such path gives an empty optional, whereas a file that is found but cannot be unpacked
    // gives an error inside the optional.
    if (it == table.end()) return std::nullopt;
    Result<Bytes> body = brotli_decompress(ByteView(it->data, static_cast<size_t>(it->size)), it->raw_size);
    if (!body) return Result<ServedFile>(make_error(body.error()));
    return Result<ServedFile>(ServedFile{std::move(body).value(), content_type_for(path)});
}

}  // namespace morvask::shell
