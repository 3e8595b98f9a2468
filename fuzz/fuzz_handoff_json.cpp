// The hand-off file's JSON syntax check against the JSON library: both must agree on every
// valid UTF-8 text, apart from the few points where the check is deliberately stricter.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json.h"
#include "base/unicode.h"
#include "tools/zpk_convert/json_syntax.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto error = morvask::tools::zpk_convert::find_json_syntax_error(text);
    // The library takes a byte-order mark as whitespace and a NUL byte as the end of the text.
    if (!morvask::is_valid_utf8(text) || text.starts_with("\xEF\xBB\xBF") || text.find('\0') != text.npos) return 0;
    if (error && error->description == "recursion limit exceeded") return 0;
    const bool library_accepts = !morvask::Json::parse(text, nullptr, false).is_discarded();
    if (library_accepts != !error) std::abort();
    return 0;
}
