#pragma once
// A path argument: text like any other, but one holding a NUL is refused when the
// arguments are decoded, because the system would silently cut the path at the NUL
// ("a\u0000/anything" would name "a").

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/json.h"

namespace morvask {

struct PathText {
    std::string value;
    operator const std::string&() const { return value; }
};

template <>
struct JsonCodec<PathText> {
    static PathText decode(const Json& value) {
        PathText path{JsonCodec<std::string>::decode(value)};
        if (path_has_nul(path.value)) throw JsonDecodeError(std::string(kNulPathText));
        return path;
    }
    static Json encode(const PathText& path) { return path.value; }
};

inline std::vector<std::string> path_texts(const std::vector<PathText>& paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const PathText& path : paths) out.push_back(path.value);
    return out;
}

}  // namespace morvask
