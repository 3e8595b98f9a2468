/*
 * Runs a conversion from parsed options to a replaced archive. The job's sheet becomes indexed
 * pixels, the pixels become an encoded sprite, and the sprite goes into the archive only after its
 * own lint passes. Each stage returns a Result, and the first error ends the run with one line and
 * exit code 1. The new archive is staged in a separate file, flushed and linted, and takes the old
 * one's place as the last step before the summary. The sprite's authored flags travel with its
 * bytes, so both lint passes judge it by the same flags.
 */
#include "tools/zpk_convert/pipeline.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/file_io.h"
#include "base/os_error.h"
#include "formats/blo.h"
#include "image/image_converter.h"
#include "tools/zpk_convert/handoff.h"
#include "tools/zpk_convert/recheck.h"

namespace morvask::tools::zpk_convert {
namespace {

// The extension of the path's last component, as the sheet test needs it: none without a
// dot, for a leading-only dot and for "..".
std::optional<std::string> sheet_extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..") return std::nullopt;
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

// Takes the extension by value because it is lowered in place. Only ASCII letters are folded, so
// "BMP" and "Bmp" match whatever the locale.
bool is_bmp_extension(std::optional<std::string> extension) {
    if (!extension) return false;
    for (char& c : *extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return *extension == "bmp";
}

// Only dithering comes from the job; the other settings are fixed, so the grid and the sprite
// options have no effect on how the image is converted.
image::ConversionOptions sheet_conversion_options(const ConvertJob& job) {
    image::ConversionOptions options;
    options.max_colors = 256;
    options.enable_dithering = job.dither;
    options.preserve_transparency = true;
    options.clean_isolated_transparency = false;
    options.transparency_buffer = 0;
    options.target_width = 0;
    options.target_height = 0;
    options.preserve_seamless = false;
    return options;
}

// Appends text so that it can stand between double quotes on one line. Positions are int32_t
// because the ICU macro works with them, so text must stay below 2 GiB.
void append_escaped(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // Decodes one character and moves i past it. Ill-formed UTF-8 leaves c negative but still
        // advances i, so the loop always ends.
        U8_NEXT(bytes, i, length, c);
        const bool invalid = c < 0;
        if (invalid) c = 0xFFFD;
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case 0: out += "\\0"; continue;
            default: break;
        }
        const int8_t type = static_cast<int8_t>(u_charType(c));
        const bool unprintable = type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_SURROGATE ||
                                 type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED || type == U_LINE_SEPARATOR ||
                                 type == U_PARAGRAPH_SEPARATOR || (type == U_SPACE_SEPARATOR && c != ' ');
        if (unprintable || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
            out += hex;
        } else if (invalid) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
}

// Reserves `size` bytes in `bytes` and makes their pages present in one call: on virtual
// machines a page fault per 4 KiB page, taken as the buffer is first written, costs more
// than reading the file into it. Best effort: without it the buffer works the same.
void reserve_present(Bytes& bytes, size_t size) {
    bytes.reserve(size);
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    // begin is rounded up and end down, so that only whole pages inside the buffer are touched and
    // madvise gets the aligned start it requires. With 4096-byte pages, data at 0x1010 and size
    // 0x3000, begin is 0x2000 and end 0x4000: two pages.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes.data()) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes.data()) + size) / page * page;
    // A small buffer may hold no whole page, which leaves end at or below begin. The result is
    // ignored because a kernel without this advice costs only the speed-up.
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// formats::read_blo_for_update, reading an existing archive into a buffer made present first.
Result<std::optional<Bytes>> read_archive_for_update(const std::string& path) {
    struct stat info {};
    // The NUL test comes first because c_str() would end at the NUL and stat a different path. The
    // size limit keeps the reservation below bounded.
    const bool plain_file = !path_has_nul(path) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                            uint64_t(info.st_size) <= formats::blo_layout::kMaxPackedSize;
    // Everything else is answered as the archive reader answers it.
    if (!plain_file) return formats::read_blo_for_update(path);
    std::optional<Bytes> bytes(std::in_place);
    reserve_present(*bytes, size_t(info.st_size));
    // The limit is given again because the file can grow between stat and this read.
    if (Result<void> read = read_whole_file_into(path, *bytes, formats::blo_layout::kMaxPackedSize); !read)
        return std::move(read).take_error();
    return bytes;
}

}  // namespace

// ---- the run's temporary folder ----------------------------------------------------------------

RunTempFolder::~RunTempFolder() {
    // Empty unless file() made a folder, so a run without one removes nothing.
    if (path_.empty()) return;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Result<std::string> RunTempFolder::file(std::string_view name) {
    if (path_.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = path_join(base && *base ? base : "/tmp", "zpk_convert-XXXXXX");
        // mkdtemp writes the final name over the X characters in pattern. path_ is set only after
        // it succeeds, so the destructor never removes a folder this object did not create.
        if (::mkdtemp(pattern.data()) == nullptr) return make_error(with_os_error("Failed to create a temporary folder: ", errno));
        path_ = pattern;
    }
    return path_join(path_, name);
}

// ---- sheet preparation ---------------------------------------------------------------------------

Result<formats::IndexedSheet> prepare_sheet(const ConvertJob& job, RunTempFolder& temp) {
    struct stat info {};
    if (::stat(job.sheet_path.c_str(), &info) != 0) return make_error("input not found: " + job.sheet_path);

    std::string bmp_path = job.sheet_path;
    bool generated = false;
    if (!is_bmp_extension(sheet_extension(job.sheet_path))) {
        Result<std::string> target = temp.file("sheet.gen.bmp");
        if (!target) return std::move(target).take_error();
        Result<void> converted = image::convert_image_to_indexed_bmp(job.sheet_path, *target, sheet_conversion_options(job));
        if (!converted) return std::move(converted).take_error();
        bmp_path = *target;
        generated = true;
    }

    Result<formats::IndexedSheet> sheet = formats::read_bmp_sheet(bmp_path);
    // Removed before the result is looked at, so a failed read leaves no generated file either.
    // The user's own BMP is never unlinked, since generated is then false.
    if (generated) ::unlink(bmp_path.c_str());
    if (!sheet) return make_error("BMP extract: " + sheet.error());

    // 64-bit products: four 32-bit factors cannot wrap into a false match.
    const uint64_t need_w = uint64_t(job.sprite.columns) * job.sprite.frame_width;
    const uint64_t need_h = uint64_t(job.sprite.rows) * job.sprite.frame_height;
    // The sheet has to match the grid exactly: 4 columns of 32 and 2 rows of 48 need 128x96, and a
    // larger sheet is refused as well.
    if (sheet->width != need_w || sheet->height != need_h) {
        return make_error("sheet is " + std::to_string(sheet->width) + "x" + std::to_string(sheet->height) + " but " +
                          std::to_string(job.sprite.columns) + "x" + std::to_string(job.sprite.rows) + " cells of " +
                          std::to_string(job.sprite.frame_width) + "x" + std::to_string(job.sprite.frame_height) +
                          " need " +
                          std::to_string(need_w) + "x" + std::to_string(need_h));
    }
    return sheet;
}

// ---- encoding and the lint gate --------------------------------------------------------------------

std::string_view fmt_severity_debug(formats::Severity severity) {
    switch (severity) {
        case formats::Severity::Info: return "Info";
        case formats::Severity::Fidelity: return "Fidelity";
        case formats::Severity::Visual: return "Visual";
        case formats::Severity::Crash: return "Crash";
    }
    return "Info";
}

Result<GatedSprite> encode_and_gate(const ConvertJob& job, const formats::IndexedSheet& sheet, std::ostream& out) {
    formats::ZpkEncodeParams params = job.sprite;
    // The sprite's header holds 16-bit sizes.
    params.frame_width = static_cast<uint16_t>(params.frame_width);
    params.frame_height = static_cast<uint16_t>(params.frame_height);
    params.rows = static_cast<uint16_t>(params.rows);
    params.columns = static_cast<uint16_t>(params.columns);

    Result<Bytes> bytes = formats::encode_zpk_sheet(params, sheet.pixels, sheet.palette);
    if (!bytes) return make_error("ZPK write: " + bytes.error());

    // Authored flags 0x03 with no_compression give 0x83. The lint gets the combined value, which
    // is also returned with the sprite for the archive lint.
    const uint8_t authored = static_cast<uint8_t>(job.sprite.authored_flags | (job.sprite.no_compression ? 0x80 : 0));
    std::vector<formats::Finding> findings = formats::lint_zpk(*bytes, true, authored);
    std::vector<std::string> blocking = formats::gate_findings(findings);
    if (!blocking.empty()) {
        std::string joined;
        for (const std::string& text : blocking) joined += (joined.empty() ? "" : "; ") + text;
        return make_error("LINT GATE BLOCKED the ZPK (not written): " + joined);
    }
    // Printed only once the gate is passed, so a refused sprite leaves its blocking texts in the
    // error and no lint lines.
    for (const formats::Finding& f : findings)
        out << "  lint " << fmt_severity_debug(f.severity) << " [" << f.rule << "] " << f.message << '\n';
    return GatedSprite{std::move(bytes).value(), authored};
}

// ---- archive write, re-check and summary -------------------------------------------------------------

std::optional<formats::Severity> worst_severity(const formats::BloLintReport& report) {
    std::optional<formats::Severity> worst;
    auto consider = [&](const std::vector<formats::Finding>& findings) {
        // The comparison relies on the enumerators' values rising with gravity, as does the Visual
        // threshold in store_and_recheck.
        for (const formats::Finding& f : findings)
            if (!worst || f.severity > *worst) worst = f.severity;
    };
    consider(report.findings);
    for (const formats::ZpkLintReport& entry : report.entries) consider(entry.findings);
    return worst;
}

std::string fmt_finding_debug(const formats::Finding& finding) {
    std::string out = "Finding { rule: \"";
    append_escaped(out, finding.rule);
    out += "\", severity: ";
    out += fmt_severity_debug(finding.severity);
    out += ", message: \"";
    append_escaped(out, finding.message);
    out += "\" }";
    return out;
}

std::string fmt_findings_debug(const std::vector<formats::Finding>& findings) {
    std::string out = "[";
    for (size_t i = 0; i < findings.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt_finding_debug(findings[i]);
    }
    return out + "]";
}

Result<void> store_and_recheck(const ConvertJob& job, GatedSprite sprite, std::ostream& out) {
    const uint64_t sprite_size = sprite.bytes.size();

    // One read of the archive, one write of the new one beside it, streamed from the pieces
    // of the old one. The written file is re-checked before it replaces the archive, so an
    // archive that fails the re-check never replaces the one the user had.
    Result<std::optional<Bytes>> original = read_archive_for_update(job.blo_path);
    if (!original) return make_error("BLO write: " + original.error());
    // Checked before the staged file is opened, so a refused name leaves nothing on disk.
    // converter_main tested the name against the version of new archives; this archive may have
    // another.
    if (Result<void> named = formats::check_sprite_name(job.zpk_name, formats::blo_version_for_update(*original));
        !named)
        return std::move(named).take_error();
    // The packed entry for the sprite points at sprite.bytes, which is how new_entry_position
    // finds it. sprite.bytes must therefore not be changed or moved until the re-check is over.
    Result<formats::PackedBlo> packed = formats::pack_with_zpk(*original, job.zpk_name, sprite.bytes);
    if (!packed) return make_error("BLO write: " + packed.error());

    Result<ReplacingFile> staged = ReplacingFile::open(job.blo_path);
    if (!staged) return make_error("BLO write: " + staged.error());
    if (Result<void> written = packed->write_to(*staged); !written) return make_error("BLO write: " + written.error());

    // The disk takes the file while the old entries, which reach it unchanged, are linted
    // from memory; the flush then waits only for what is left.
    staged->start_flush();
    const std::optional<size_t> new_entry = new_entry_position(*packed, sprite.bytes);
    const EntryFindings old_findings = lint_old_entries(*packed, new_entry, sprite.authored);
    // A failed flush is held back until the lint is done, so a lint error is the one reported when
    // both fail. Neither case reaches commit.
    Result<void> flushed = staged->sync();
    Result<formats::BloLintReport> report =
        recheck_written_archive(staged->temp_path(), *packed, new_entry, old_findings, sprite.authored);
    if (!report) return std::move(report).take_error();
    std::optional<formats::Severity> worst = worst_severity(*report);
    // Info and Fidelity findings let the archive through; Visual and Crash stop it, as at the
    // sprite's own gate.
    if (worst && *worst >= formats::Severity::Visual)
        return make_error("output BLO fails lint after write: " + fmt_findings_debug(report->findings));
    if (!flushed) return make_error("BLO write: " + flushed.error());

    if (Result<void> committed = staged->commit(); !committed) return make_error("BLO write: " + committed.error());

    out << "converted " << job.sheet_path << " -> " << job.blo_path << "::" << job.zpk_name << " (" << sprite_size
        << " bytes ZPK, " << report->entry_count << " entries in BLO, lint clean)\n";
    return {};
}

// ---- the run ------------------------------------------------------------------------------------------

int converter_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const OptionMap options = build_option_map(args);
    Result<ConvertJob> job = make_error("");
    // With both options given, handoff wins and png does not choose the mode.
    if (options.count("handoff")) {
        job = read_handoff_file(options);
    } else if (options.count("png")) {
        job = read_direct_options(options);
    } else {
        err << kUsageLine << '\n';
        err.flush();
        return 2;
    }

    // Declared ahead of the stages so that every return below runs its destructor and removes the
    // folder.
    RunTempFolder temp;
    auto fail = [&](const std::string& text) {
        // Flushing out first puts the lint lines already written ahead of the error when both
        // streams share a terminal.
        out.flush();
        err << text << '\n';
        err.flush();
        return 1;
    };
    if (!job) return fail(job.error());
    // Names that would not be stored as given are refused before any work; the archive's
    // own name field is checked again once its version is known.
    if (Result<void> named = formats::check_sprite_name(job->zpk_name, formats::blo_layout::kNewArchiveVersion); !named)
        return fail(named.error());
    Result<formats::IndexedSheet> sheet = prepare_sheet(*job, temp);
    if (!sheet) return fail(sheet.error());
    Result<GatedSprite> sprite = encode_and_gate(*job, *sheet, out);
    if (!sprite) return fail(sprite.error());
    Result<void> stored = store_and_recheck(*job, std::move(sprite).value(), out);
    if (!stored) return fail(stored.error());
    out.flush();
    return 0;
}

}  // namespace morvask::tools::zpk_convert
