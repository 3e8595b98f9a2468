// Lint commands for archives and sprites on disk, and the conversion of a BMP sprite sheet
// into a sprite entry of an archive.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/command_table.h"
#include "archive/archive_writes.h"
#include "base/path_text.h"
#include "base/file_io.h"
#include "base/unicode.h"
#include "formats/blo.h"
#include "formats/zpk_lint.h"
#include "formats/zpk_writer.h"

namespace morvask::app {
namespace {

using std::optional;
using std::string;

// Shared by both lint commands. The whole file is loaded before linting, and a failed read gets a
// prefix so that the page can tell it from a finding about the contents.
Result<Bytes> read_for_lint(const string& path) {
    Result<Bytes> bytes = read_whole_file(path);
    if (!bytes) return make_error("Failed to read file: " + bytes.error());
    return bytes;
}

// True when stat succeeds, which includes directories and follows symbolic links. False covers
// more than a missing file: a parent directory that may not be searched gives the same answer.
bool metadata_readable(const string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The path's last component without its last extension, when there is one in UTF-8.
optional<string> utf8_component(const std::filesystem::path& component) {
    // An empty component, such as the file name of a path ending in a slash, and one that is not
    // valid UTF-8 both give no value, which leaves the fallback text to the caller.
    const string text = component.string();
    if (text.empty() || !is_valid_utf8(text)) return std::nullopt;
    return text;
}

// The sprite is built in full before the archive is touched, so a bad BMP leaves the output alone.
// From there on it is one read, change and replace cycle on the archive, made while holding its
// write turn.
Result<string> convert_bmp_to_zpk(const string& input_path, const string& output_path,
                                  const formats::ZpkConvertParams& params) {
    // Tested separately so that a wrong path gets its own message instead of a general read
    // failure.
    if (!metadata_readable(input_path)) return make_error("Input file does not exist: " + input_path);
    Result<Bytes> bmp = read_whole_file(input_path);
    if (!bmp) return make_error("Failed to read BMP: " + bmp.error());
    Result<Bytes> sprite = formats::build_zpk_from_bmp(*bmp, params);
    // The builder's own error goes out without a prefix, unlike the read and archive failures
    // around it.
    if (!sprite) return std::move(sprite).take_error();

    // Only the last extension is dropped: "walk.left.bmp" gives the entry name "walk.left". A stem
    // that is empty or not UTF-8 falls back to "sprite".
    const string name = utf8_component(std::filesystem::path(input_path).stem()).value_or("sprite");
    // The local holds the turn until the function returns. It has to be taken before the archive
    // is read: otherwise another writer using the same turn could change the file between the read
    // and the commit, and its change would be lost.
    auto turn = archive::take_archive_write_turn(output_path);
    // Sampled now because after the commit the output exists in either case. The value only picks
    // the word in the final message.
    const bool existed = metadata_readable(output_path);
    // There are two levels here: a failed read stops the command, while a successful read may
    // still hold no bytes, and that empty optional goes on to the name check and the packing.
    Result<std::optional<Bytes>> archive = formats::read_blo_for_update(output_path);
    if (!archive) return make_error("Failed to add ZPK to BLO: " + archive.error());
    // A name the archive would cut or could not look up is refused before anything is written.
    if (Result<void> named = formats::check_sprite_name(name, formats::blo_version_for_update(*archive)); !named)
        return std::move(named).take_error();
    // Packing comes before the output is opened, so a failure here returns without having started
    // a replacement file.
    Result<formats::PackedBlo> packed = formats::pack_with_zpk(*archive, name, *sprite);
    if (!packed) return make_error("Failed to add ZPK to BLO: " + packed.error());
    Result<ReplacingFile> file = ReplacingFile::open(output_path);
    if (!file) return make_error("Failed to add ZPK to BLO: " + file.error());
    if (Result<void> written = packed->write_to(*file); !written)
        return make_error("Failed to add ZPK to BLO: " + written.error());
    // A failed commit is reported like a failed write, so the success message is reached only when
    // both went through.
    if (Result<void> committed = file->commit(); !committed)
        return make_error("Failed to add ZPK to BLO: " + committed.error());
    // The fallback affects the message only; the file was written under output_path itself.
    const string file_name = utf8_component(std::filesystem::path(output_path).filename()).value_or("unknown.blo");
    // For the input "tree.bmp" and a new "props.blo" this reads: Created BLO file 'props.blo' with
    // ZPK entry 'tree.zpk'.
    return string(existed ? "Updated" : "Created") + " BLO file '" + file_name + "' with ZPK entry '" + name + ".zpk'";
}

}  // namespace

void add_lint_commands(shell::CommandTable& table) {
    table.add(shell::sync_command(
        "lint_blo_file",
        [](const string& path, bool strict, optional<uint32_t> authored) -> Result<formats::BloLintReport> {
            Result<Bytes> bytes = read_for_lint(path);
            if (!bytes) return std::move(bytes).take_error();
            // Leaving out authoredFlags is the same as sending 0; the linter cannot tell the two
            // apart.
            return formats::lint_blo(*bytes, strict, authored.value_or(0));
        },
        shell::arg<PathText>("path"), shell::arg<bool>("strict"), shell::arg<optional<uint32_t>>("authoredFlags")));
    table.add(shell::sync_command(
        "lint_zpk_file",
        [](const string& path, bool strict, optional<uint32_t> authored) -> Result<std::vector<formats::Finding>> {
            Result<Bytes> bytes = read_for_lint(path);
            if (!bytes) return std::move(bytes).take_error();
            // Findings travel in the success value, so a sprite with problems is still a
            // successful command; a file that cannot be read is an error.
            return formats::lint_zpk(*bytes, strict, authored.value_or(0));
        },
        shell::arg<PathText>("path"), shell::arg<bool>("strict"), shell::arg<optional<uint32_t>>("authoredFlags")));
    table.add(shell::sync_command(
        "convert_bmp_to_zpk",
        [](const string& input_path, const string& output_path, uint32_t frame_width, uint32_t frame_height,
           uint32_t rows, uint32_t columns, uint16_t animation_time, uint16_t y_sort_adjust, const string& category,
           const string& description, bool no_compression, optional<uint16_t> light_count,
           optional<uint16_t> shadow_count, optional<uint16_t> blit_mode, optional<uint8_t> sort_transform,
           optional<uint16_t> version, optional<uint8_t> authored_flags) {
            // The values are filled in by position, so this list must follow the member order of
            // ZpkConvertParams. Neighbours such as rows and columns share a type, and swapping
            // them would still compile. The optional values stay empty when absent, unlike the
            // flags of the lint commands.
            const formats::ZpkConvertParams params{frame_width,  frame_height,  rows,           columns,
                                                   animation_time, y_sort_adjust, category,       description,
                                                   no_compression, light_count,   shadow_count,   blit_mode,
                                                   sort_transform, version,       authored_flags};
            return convert_bmp_to_zpk(input_path, output_path, params);
        },
        shell::arg<PathText>("inputPath"), shell::arg<PathText>("outputPath"), shell::arg<uint32_t>("frameWidth"),
        shell::arg<uint32_t>("frameHeight"), shell::arg<uint32_t>("rows"), shell::arg<uint32_t>("columns"),
        shell::arg<uint16_t>("animationTime"), shell::arg<uint16_t>("ySortAdjust"), shell::arg<string>("category"),
        shell::arg<string>("description"), shell::arg<bool>("noCompression"),
        shell::arg<optional<uint16_t>>("lightCount"), shell::arg<optional<uint16_t>>("shadowCount"),
        shell::arg<optional<uint16_t>>("blitMode"), shell::arg<optional<uint8_t>>("sortTransform"),
        shell::arg<optional<uint16_t>>("version"), shell::arg<optional<uint8_t>>("authoredFlags")));
}

}  // namespace morvask::app
