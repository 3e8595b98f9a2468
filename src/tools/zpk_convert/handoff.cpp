/*
 * Reads the JSON hand-off file and turns it into a ConvertJob. The text passes a size limit, a
 * UTF-8 check and a syntax check with positions before the library parses it, and the members are
 * then read one by one with defaults or errors. Sheet and archive paths are built by the text-only
 * path helpers, which never touch the file system, so links and ".." are not resolved.
 */
#include "tools/zpk_convert/handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/json.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "tools/zpk_convert/json_syntax.h"

namespace morvask::tools::zpk_convert {
namespace {

// The whole file as text, or the cause of the failure.
Result<std::string> read_text_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_error(os_error_text(errno));
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            int error = errno;
            ::close(fd);
            return make_error(os_error_text(error));
        }
        if (got == 0) break;
        text.append(chunk, static_cast<size_t>(got));
        // Checked after each chunk, so the text can pass the limit by at most one chunk before the
        // read stops; a file of exactly the limit is accepted.
        if (text.size() > kMaxHandoffFileSize) {
            ::close(fd);
            return make_error("file is larger than " + std::to_string(kMaxHandoffFileSize) + " bytes");
        }
    }
    ::close(fd);
    return text;
}

// Where the library and the syntax check disagree, the library's own text still names the
// fault; its byte offset becomes a line and column.
std::string library_parse_error(std::string_view text) {
    try {
        Json ignored = Json::parse(text);
    } catch (const Json::exception& e) {
        uint64_t line = 1, column = 0;
        size_t end = text.size();
        if (const auto* parse = dynamic_cast<const Json::parse_error*>(&e)) end = std::min(end, parse->byte);
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return std::string(e.what()) + " at line " + std::to_string(line) + " column " + std::to_string(column);
    }
    // Reached only if this second parse accepts the text.
    return "invalid JSON";
}

// A non-empty string member; absent, empty and every other kind count as absent.
std::optional<std::string> string_member(const Json& document, const char* key) {
    if (!document.is_object()) return std::nullopt;
    auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    std::string value = it->get<std::string>();
    if (value.empty()) return std::nullopt;
    return value;
}

// A number written with digits only that fits 64 bits.
std::optional<uint64_t> whole_number_member(const Json& document, const char* key) {
    if (!document.is_object()) return std::nullopt;
    auto it = document.find(key);
    // The library marks only integers without a minus sign as unsigned, so -1, 2.0, 1e3 and values
    // beyond 64 bits all count as absent.
    if (it == document.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<uint64_t>();
}

}  // namespace

// Works on the text alone: "a/b//" gives "a", "/x" gives "/", and "x" gives an empty string, which
// differs from no parent at all.
std::optional<std::string> path_parent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.empty() || path == "/") return std::nullopt;
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    std::string_view parent = path.substr(0, slash);
    while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
    if (parent.empty()) return std::string("/");
    return std::string(parent);
}

std::string path_join(std::string_view folder, std::string_view name) {
    // An empty folder adds no slash, as "/name" would point to the root instead of the working
    // directory.
    if (folder.empty() || name.starts_with('/')) return std::string(name);
    if (folder.back() == '/') return std::string(folder) + std::string(name);
    return std::string(folder) + "/" + std::string(name);
}

// A bare file name gives an empty folder, which path_join leaves out; "." stands in only where
// path_parent returns nothing.
std::string handoff_folder(std::string_view handoff_path) { return path_parent(handoff_path).value_or("."); }

std::string sheet_base_folder(std::string_view folder) {
    // A folder without a parent, such as "/", serves as its own base.
    return path_parent(folder).value_or(std::string(folder));
}

bool is_safe_pack_name(std::string_view pack) {
    // Two dots are refused anywhere in the text, so "a..b" fails as well.
    return pack.find('/') == std::string_view::npos && pack.find("..") == std::string_view::npos &&
           pack.find('\0') == std::string_view::npos;
}

Result<ConvertJob> read_handoff_file(const OptionMap& options) {
    // The caller must have made sure that the option is present, because at() throws otherwise.
    const std::string& handoff_path = options.at("handoff");
    Result<std::string> text = read_text_file(handoff_path);
    if (!text) return make_error("read " + handoff_path + ": " + text.error());
    if (!is_valid_utf8(*text)) return make_error("read " + handoff_path + ": stream did not contain valid UTF-8");

    // Runs before the library's parser, so that ordinary faults are reported in this check's
    // wording and position.
    if (auto syntax = find_json_syntax_error(*text)) {
        return make_error("bad handoff json: " + syntax->description + " at line " + std::to_string(syntax->line) +
                          " column " + std::to_string(syntax->column));
    }
    Json document = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return make_error("bad handoff json: " + library_parse_error(*text));
    text->clear();

    ConvertJob job;
    const std::string folder = handoff_folder(handoff_path);
    if (auto sheet = string_member(document, "sheet")) {
        // For "out/a/job.json" the sheet "b/s.png" becomes "out/b/s.png", whereas the default
        // below stays in the file's own folder as "out/a/sheet.png".
        job.sheet_path = path_join(sheet_base_folder(folder), *sheet);
    } else {
        job.sheet_path = path_join(folder, "sheet.png");
    }
    std::optional<std::string> pack = string_member(document, "pack");
    job.sprite.category = pack.value_or("");
    if (auto blo = options.find("blo"); blo != options.end()) {
        // An archive path from the options is taken as given; the pack then serves only as the
        // category and is not checked as a file name.
        job.blo_path = blo->second;
    } else {
        // The pack names a file of the hand-off folder and nothing outside it.
        if (pack && !is_safe_pack_name(*pack)) return make_error(R"(handoff pack must not hold "/", ".." or NUL)");
        // The pack "hero" gives "o_hero.blo", and a missing or empty one gives "o_pack.blo".
        job.blo_path = path_join(folder, "o_" + pack.value_or("pack") + ".blo");
    }

    std::optional<std::string> name = string_member(document, "zpkNameOut");
    if (!name) return make_error("handoff missing zpkNameOut");
    job.zpk_name = *name;
    struct Required {
        const char* key;
        uint32_t* field;
    };
    // Checked in this order, so the first missing member is the one named in the error. Zero
    // counts as present.
    for (Required r : {Required{"frameWidth", &job.sprite.frame_width},
                       Required{"frameHeight", &job.sprite.frame_height},
                       Required{"rows", &job.sprite.rows}, Required{"columns", &job.sprite.columns}}) {
        std::optional<uint64_t> value = whole_number_member(document, r.key);
        if (!value) return make_error(std::string("handoff missing ") + r.key);
        *r.field = static_cast<uint32_t>(*value);  // the low bits, as the file format defines
    }
    // Absent gives 0, and larger numbers keep their low 16 bits: 65537 becomes 1.
    job.sprite.animation_time = static_cast<uint16_t>(whole_number_member(document, "animationTime").value_or(0));
    job.sprite.description = "spritegen";
    job.sprite.light_count = static_cast<uint16_t>(whole_number_member(document, "lightCount").value_or(0));
    job.sprite.shadow_count = static_cast<uint16_t>(whole_number_member(document, "shadowCount").value_or(0));
    // Only the exact number 5 selects version 5; absent, malformed and other values give 4.
    job.sprite.version = whole_number_member(document, "zpkVersion") == std::optional<uint64_t>(5) ? 5 : 4;
    return job;
}

}  // namespace morvask::tools::zpk_convert
