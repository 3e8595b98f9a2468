/*
 * Checks ZPK sprites, and BLO directories that contain them, against numbered rules and collects
 * findings graded by severity. For one sprite the header is checked first, then the section sizes,
 * then each frame, and last the facts that need all frames together; a failure that makes later
 * offsets meaningless ends the run early. Each frame's scan feeds a FramePass, which
 * check_frame_data reads when the loop is done. The BLO linter validates the directory itself and
 * leaves the sprite bytes to a callback. Findings go through push_finding, which caps the number
 * stored per rule.
 */
#include "formats/zpk_lint.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/unicode.h"
#include "formats/blo.h"
#include "formats/utf8_text.h"
#include "formats/zpk_codec.h"

namespace morvask::formats {
namespace {

using std::to_string;

// Messages wrap this in std::string before joining it, because operator+ between std::string and a
// string_view cannot be relied on here.
constexpr std::string_view kDash = "\xE2\x80\x94";  // U+2014

// Pads to two digits, so 5 prints as 05. It suits masks within the low byte; hex() prints wider
// values without padding.
std::string hex2(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// decode_frame uses this to pick a rule from the decoder's error text.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Scans of one (offset, width, height) are shared by every record that repeats them, so a
// sprite whose records all point at one payload is still decoded once.
struct FrameKey {
    // The raw or coded mode is not part of the key, since it comes from the header and is the same
    // for all frames of one sprite.
    uint32_t offset;
    uint32_t width;
    uint32_t height;
    bool operator==(const FrameKey&) const = default;
};
struct FrameKeyHash {
    size_t operator()(const FrameKey& k) const {
        // Width and height are magnitudes of 16-bit values, at most 32768, so the three fields
        // land in separate bits and different keys give different 64-bit numbers before hashing.
        return std::hash<uint64_t>()((uint64_t(k.offset) << 32) ^ (uint64_t(k.width) << 16) ^ k.height);
    }
};

// Carries results from the frame loop to check_frame_data. A frame whose scan fails adds nothing
// to it.
struct FramePass {
    // The furthest end of any scanned frame, counted from the start of the frame data.
    uint64_t max_end = 0;
    uint64_t trailing_frames = 0;
    std::unordered_map<uint32_t, uint64_t> consumed_at;  // offset -> consumed, first decoding wins
    // Unique offsets in the order in which the records first name them, kept unsorted for the
    // packing-order check.
    std::vector<uint32_t> first_appearance;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;   // (offset, consumed)
    // The highest index in use below the light and shadow band; it stays 0 when nothing but index
    // 0 appears there.
    unsigned computed_max = 0;
    // Set when some pixel uses an index other than 0 below the band.
    bool solid = false;
    bool band_used = false;
};

// Lints one sprite per object: the findings and cached scans pile up in the members, and run()
// moves the findings out, so it is meant to be called once.
class SpriteLinter {
public:
    SpriteLinter(ByteView bytes, bool strict, uint32_t authored) : bytes_(bytes), strict_(strict), authored_(authored) {}

    std::vector<Finding> run() {
        lint();
        return std::move(run_.findings);
    }

private:
    void push(std::string_view rule, Severity severity, std::string message) {
        push_finding(run_, rule, severity, std::move(message));
    }
    // Picks between two grades for rules that weigh differently in strict mode and in a survey of
    // existing files.
    Severity by_mode(Severity strict_severity, Severity survey_severity) const {
        return strict_ ? strict_severity : survey_severity;
    }

    void lint() {
        const uint64_t length = bytes_.size();
        // Returning the void call ends the lint here. Checks that use a plain push let it go on,
        // because the data after them can still be read.
        if (length < 2) return push("C2", Severity::Crash, "file shorter than the 2-byte version field");
        const uint16_t version = load_u16_le(bytes_.data());
        // Tested before parsing so that an unknown version gets its own rule. It also means that a
        // parse error further down can only be a short header.
        if (version < zpk_layout::kMinVersion || version > zpk_layout::kMaxVersion)
            return push("C1", Severity::Crash,
                        "version " + to_string(version) + " " + std::string(kDash) +
                            " loader dispatch is unbounded and would misparse this as " +
                            (version < zpk_layout::kMinVersion ? "v2" : "v5") +
                            " (wrong header size shifts palette/frame sections)");
        Result<ZpkHeader> parsed = parse_zpk_header(bytes_);
        if (!parsed) return push("C2", Severity::Crash, "header truncated: " + parsed.error());
        h_ = std::move(*parsed);

        const uint32_t band = uint32_t(h_.light_count) + h_.shadow_count;
        // Light and shadow indices take the top of the palette. With 10 lights and 6 shadows the
        // band is 16 wide, the boundary is 240, and indices 240 to 255 are reserved. A sum above
        // 256 gives boundary 0 rather than wrapping.
        boundary_ = band > 256 ? 0 : 256 - band;
        for (unsigned index = 0; index < boundary_; ++index) below_boundary_.set(index);
        if (h_.frame_count > lint_limits::kMaxSignedFrameCount)
            push("C5", Severity::Crash,
                 "frameCount " + to_string(h_.frame_count) + " > 32767 " + std::string(kDash) +
                     " loader reads it SIGNED (movsx); the frameInfo alloc goes pathological");
        if (band > 256)
            push("V2", Severity::Visual,
                 "lightCount " + to_string(h_.light_count) + " + shadowCount " + to_string(h_.shadow_count) +
                     " exceeds the 256-entry palette");
        // Widened before multiplying; the largest product, 65535 x 65535, still fits in 32 bits.
        const uint32_t product = uint32_t(h_.row_count) * h_.column_count;
        if (product != h_.frame_count)
            push("C6", by_mode(Severity::Visual, Severity::Info),
                 "frameCount " + to_string(h_.frame_count) + " != rowCount " + to_string(h_.row_count) +
                     " x columnCount " + to_string(h_.column_count) + " = " + to_string(product) +
                     " (loader guards this; flags a writer bug in studio output)");

        const uint64_t frame_info_start = zpk_layout::kVersionSize + h_.header_size + zpk_layout::kPaletteSize +
                                          h_.user_data_size;
        const uint64_t frame_data_start = frame_info_start + zpk_layout::kFrameInfoSize * h_.frame_count;
        // Has to stop the run: the subtraction for avail and the record reads in the frame loop
        // both rely on the file reaching frame_data_start.
        if (length < frame_data_start)
            return push("C2", Severity::Crash,
                        "file too short for declared sections: header+palette+userData(" +
                            to_string(h_.user_data_size) + ")+frameInfo(" + to_string(h_.frame_count) +
                            "x12) needs " + to_string(frame_data_start) + " bytes, file has " + to_string(length));

        const uint64_t avail = length - frame_data_start;
        // Too few and too many bytes share rule C3 but differ in grade, and at most one of the two
        // can apply to a file.
        if (avail < h_.data_size)
            push("C3", Severity::Crash,
                 "frameData truncated: dataSize says " + to_string(h_.data_size) + " bytes but only " +
                     to_string(avail) + " follow the frameInfo block " + std::string(kDash) +
                     " the loader mallocs and freads dataSize blindly, then decodes into stale memory");
        if (avail > h_.data_size)
            push("C3", Severity::Fidelity,
                 to_string(avail - h_.data_size) + " trailing bytes beyond dataSize " + to_string(h_.data_size) + " " +
                     std::string(kDash) + " the loader ignores them, but a correct writer never produces this");
        check_flags();
        if (h_.frame_count != 0 && (h_.width == 0 || h_.height == 0))
            push("C9", Severity::Crash,
                 "header dimensions " + to_string(h_.width) + "x" + to_string(h_.height) + " with frameCount " +
                     to_string(h_.frame_count) + " " + std::string(kDash) +
                     " blit destination math divides by/iterates these");

        // When data is missing, frames are still checked for their rectangles but not scanned. The
        // file then gets the one C3 finding instead of a decode error for each frame that lies in
        // the lost part.
        const bool data_complete = avail >= h_.data_size;
        const ByteView frame_data =
            bytes_.subspan(static_cast<size_t>(frame_data_start), static_cast<size_t>(std::min<uint64_t>(avail, h_.data_size)));
        FramePass pass;
        for (uint64_t i = 0; i < h_.frame_count; ++i) {
            const uint8_t* record = bytes_.data() + frame_info_start + i * zpk_layout::kFrameInfoSize;
            const ZpkFrameInfo frame{int16_t(load_u16_le(record)), int16_t(load_u16_le(record + 2)),
                                     int16_t(load_u16_le(record + 4)), int16_t(load_u16_le(record + 6)),
                                     load_u32_le(record + 8)};
            // Needs only the record and the header, so it runs whether or not the pixel data is
            // complete.
            check_frame_rect(i, frame);
            if (data_complete) decode_frame(i, frame, frame_data, pass);
        }
        // Gaps, duplicates and colour use can be judged only after all frames have been seen, so
        // this has to follow the loop.
        if (data_complete && h_.frame_count != 0) check_frame_data(frame_data, pass);

        if (h_.user_data_size > lint_limits::kLargeUserDataSize)
            push("F5", Severity::Info, "unusually large userDataSize " + to_string(h_.user_data_size));
        if (h_.version == 5 && h_.unknown20 != 0)
            push("F5", Severity::Info, "v5 unknown20 field nonzero: " + to_string(h_.unknown20));
    }

    void check_flags() {
        const uint32_t flags = h_.compression_flags;
        // Everything above the low byte counts as unknown, including bit 0x100. Only version 5
        // stores flags wide enough to reach it; the other versions read a single byte.
        const uint32_t unknown = flags & 0xFFFFFF00u;
        if (strict_) {
            // Leaves the mirror and rotation bits that the caller did not ask for. With flags 0x05
            // and authored flags 0x01 the finding names 0x04. The mask omits 0x10, which
            // check_frame_data compares with the pixels instead.
            if (const uint32_t bits = flags & zpk_flags::kMirrorRotationMask & ~authored_)
                push("V5", Severity::Crash,
                     "stray mirror/rotation bits 0x" + hex2(bits) + " not explicitly authored " + std::string(kDash) +
                         " the game synthesizes frames from these while the editor ignores them (the 'works in "
                         "editor, crashes in game' class)");
            if ((flags & zpk_flags::kNoCompression) && !(authored_ & zpk_flags::kNoCompression))
                push("V4", Severity::Visual,
                     "NoCompression (0x80) set but not authored " + std::string(kDash) +
                         " flips index-0 transparency semantics and breaks transparent sprites");
            if (unknown) push("V5", Severity::Crash, "unknown compressionFlags bits 0x" + hex(unknown) + " in studio output");
            return;
        }
        // A survey has no authored flags to compare with, so it reports whichever bits are
        // present, and as information only.
        if (const uint32_t bits = flags & zpk_flags::kMirrorRotationMask)
            push("V5", Severity::Info, "mirror/rotation flag bits 0x" + hex2(bits) + " present (survey)");
        if (flags & zpk_flags::kNoCompression)
            push("V4", Severity::Info, "NoCompression (0x80): palette index 0 is a REAL color, not transparent (survey)");
        if (unknown) push("V5", Severity::Info, "unknown compressionFlags bits 0x" + hex(unknown) + " (survey)");
    }

    void check_frame_rect(uint64_t i, const ZpkFrameInfo& frame) {
        // A frame with a zero side covers no pixels, so its origin is not held against the cell.
        if (frame.width == 0 || frame.height == 0) return;
        const int64_t w = frame.pixel_width();
        const int64_t h = frame.pixel_height();
        const std::string dims = to_string(w) + "x" + to_string(h);
        const std::string cell = to_string(h_.width) + "x" + to_string(h_.height);
        // Independent of the origin checks below, so a frame wider than the cell with a
        // non-negative origin yields two findings, one for its size and one for its rectangle.
        if (w > h_.width || h > h_.height)
            push("C9", Severity::Crash, "frame " + to_string(i) + ": " + dims + " exceeds header cell " + cell);
        // A negative origin is reported alone; the far edge is compared only when both coordinates
        // are non-negative. In a cell 64 wide, x 40 with width 30 ends at 70 and is refused.
        if (frame.x < 0 || frame.y < 0) {
            push("C9", Severity::Crash,
                 "frame " + to_string(i) + ": negative trim origin (" + to_string(frame.x) + ", " + to_string(frame.y) + ")");
        } else if (frame.x + w > h_.width || frame.y + h > h_.height) {
            push("C9", Severity::Crash,
                 "frame " + to_string(i) + ": trim rect (" + to_string(frame.x) + "," + to_string(frame.y) + ")+" + dims +
                     " exceeds cell " + cell);
        }
    }

    // Errors are cached like successes, so each record that repeats a bad frame still gets a
    // finding under its own number without another scan. The returned reference stays valid as the
    // map grows, because unordered_map does not move its elements.
    const Result<ZpkFrameScan>& scan(const ZpkFrameInfo& frame, ByteView frame_data, bool raw) {
        // Uses magnitudes, so a mirrored record shares the scan of its unmirrored twin.
        const FrameKey key{frame.offset, frame.pixel_width(), frame.pixel_height()};
        auto found = scans_.find(key);
        if (found == scans_.end()) found = scans_.emplace(key, scan_zpk_frame(frame_data, frame, raw)).first;
        return found->second;
    }

    void decode_frame(uint64_t i, const ZpkFrameInfo& frame, ByteView frame_data, FramePass& pass) {
        const bool raw = (h_.compression_flags & zpk_flags::kNoCompression) != 0;
        const Result<ZpkFrameScan>& result = scan(frame, frame_data, raw);
        if (!result) {
            const std::string& text = result.error();
            // The rule depends on the wording of the errors in zpk_codec.cpp: "truncated" and
            // "beyond frameData end" mean that bytes ran out (C4), and other coded-frame errors
            // mean bad tokens (C7). Rewording those texts changes the rule reported here. Raw
            // frames get C8 whatever the text.
            const char* rule = raw ? "C8"
                               : (contains(text, "truncated") || contains(text, "beyond frameData end")) ? "C4"
                                                                                                        : "C7";
            push(rule, Severity::Crash,
                 "frame " + to_string(i) + ": " + text + " " + std::string(kDash) +
                     " the game's decoder reads OOB here (render-time crash / heap corruption class)");
            return;
        }
        const ZpkFrameScan& s = *result;
        pass.max_end = std::max(pass.max_end, uint64_t(frame.offset) + s.consumed);
        if (s.trailing_transparency) ++pass.trailing_frames;
        // A frame that used no bytes would add an empty range and could claim an offset that a
        // real frame shares, so it is left out.
        if (s.consumed != 0) {
            // emplace keeps the first entry for an offset. If one frame used 40 bytes at offset
            // 100 and a later one with other dimensions uses 36 there, the later one is reported
            // and the recorded range stays at 40.
            auto [at, inserted] = pass.consumed_at.emplace(frame.offset, s.consumed);
            if (inserted) {
                pass.first_appearance.push_back(frame.offset);
                pass.ranges.emplace_back(frame.offset, s.consumed);
            } else if (at->second != s.consumed) {
                push("C4", Severity::Crash,
                     "frame " + to_string(i) + ": offset " + to_string(frame.offset) + " decodes to " +
                         to_string(s.consumed) + " bytes but an earlier frame decoded " + to_string(at->second) +
                         " bytes at the same offset");
            }
        }
        const std::bitset<256> below = s.used_indices & below_boundary_;
        if ((s.used_indices & ~below_boundary_).any()) pass.band_used = true;
        // Shifting right by one drops index 0, so any bit left means a non-transparent index below
        // the band.
        if ((below >> 1).any()) pass.solid = true;
        // Searches downwards from the top index below the boundary and stops at the best value so
        // far, since lower hits cannot raise it. The decrement happens inside the test, so a
        // boundary of 0 runs no iterations.
        for (unsigned index = boundary_; index-- > pass.computed_max;) {
            if (below.test(index)) {
                pass.computed_max = index;
                break;
            }
        }
    }

    // Runs once after the frame loop, over ranges that hold one entry per distinct offset. Their
    // bytes lie inside frame_data, because a scan succeeds only if its bytes were present.
    void check_frame_data(ByteView frame_data, FramePass& pass) {
        if (pass.max_end < h_.data_size)
            push("F3", Severity::Fidelity,
                 to_string(h_.data_size - pass.max_end) + " unreferenced bytes at the end of frameData (max frame end " +
                     to_string(pass.max_end) + " < dataSize " + to_string(h_.data_size) + ")");

        std::vector<std::pair<uint64_t, uint64_t>> sorted = pass.ranges;
        std::sort(sorted.begin(), sorted.end());
        // The end of the data covered so far. Ranges (0, 10) and (14, 6) leave a gap of 4 bytes at
        // offset 10, while overlapping ranges leave none. Bytes after the last frame are left to
        // the max_end check above.
        uint64_t cover = 0;
        for (const auto& [offset, consumed] : sorted) {
            if (offset > cover)
                push("F3", Severity::Fidelity,
                     to_string(offset - cover) + " unreferenced bytes at frameData offset " + to_string(cover));
            cover = std::max(cover, offset + consumed);
        }

        for (size_t k = 0; k + 1 < pass.first_appearance.size(); ++k) {
            // Compares neighbours only, which is enough to show that the whole list rises. The
            // first step backwards is reported and the search stops.
            if (pass.first_appearance[k] >= pass.first_appearance[k + 1]) {
                push("F3", Severity::Fidelity,
                     "unique frame offsets are not in first-appearance order (ZPKConvW packs tightly in order)");
                break;
            }
        }

        // Sorted, copies lie side by side; two different payloads usually part within
        // their first bytes, so this reads far less than hashing every payload whole.
        std::vector<std::string_view> payloads;
        payloads.reserve(pass.ranges.size());
        // These are views into frame_data, so no payload is copied.
        for (const auto& [offset, consumed] : pass.ranges)
            payloads.emplace_back(reinterpret_cast<const char*>(frame_data.data() + offset), static_cast<size_t>(consumed));
        std::sort(payloads.begin(), payloads.end());
        uint64_t duplicates = 0;
        // Equal payloads are neighbours after the sort, so a group of three adds two: the copies
        // beyond the first.
        for (size_t k = 1; k < payloads.size(); ++k)
            if (payloads[k] == payloads[k - 1]) ++duplicates;
        if (duplicates > 0)
            push("F2", Severity::Fidelity,
                 to_string(duplicates) +
                     " byte-identical frame payloads stored at distinct offsets (ZPKConvW dedups via offset reuse)");

        if (pass.trailing_frames > 0)
            push("F1", Severity::Fidelity,
                 to_string(pass.trailing_frames) + " frame(s) contain trailing-transparency tokens (ZPKConvW omits them " +
                     std::string(kDash) + " the audited 2740/2755 byte-diff class)");

        const std::string boundary_text = "(boundary " + to_string(boundary_) + ")";
        // Compares the header's claim with the value found in the pixels. The next check looks at
        // the header value alone, so a single file can receive both V1 findings.
        if (h_.max_solid_index != pass.computed_max)
            push("V1", by_mode(Severity::Fidelity, Severity::Info),
                 "maxSolidIndex header=" + to_string(h_.max_solid_index) + " but computed=" +
                     to_string(pass.computed_max) + " " + boundary_text);
        const uint32_t band = uint32_t(h_.light_count) + h_.shadow_count;
        if (band != 0 && h_.max_solid_index >= boundary_)
            push("V1", Severity::Visual,
                 "maxSolidIndex " + to_string(h_.max_solid_index) + " lands inside the light/shadow band " +
                     boundary_text);
        // A band wider than the palette already has its own V2 finding, so the unused-band note is
        // limited to sizes that fit.
        if (band >= 1 && band <= 256 && !pass.band_used)
            push("V2", Severity::Info,
                 "light/shadow counts declared (" + to_string(h_.light_count) + "/" + to_string(h_.shadow_count) +
                     ") but no pixel uses the reserved band");

        // Skipped for uncompressed sprites, where index 0 is a real colour and the absence of
        // other indices does not mean an empty picture.
        if (!(h_.compression_flags & zpk_flags::kNoCompression)) {
            const bool no_pixels = (h_.compression_flags & zpk_flags::kNoPixels) != 0;
            if (no_pixels && pass.solid)
                push("V3", by_mode(Severity::Visual, Severity::Info), "NoPixels (0x10) set but solid pixels exist");
            else if (!no_pixels && !pass.solid)
                push("V3", Severity::Fidelity,
                     "no solid pixels but NoPixels (0x10) not set (ZPKConvW auto-sets it when maxSolid==0)");
        }
    }

    // A view and not a copy: the caller's buffer must outlive this object.
    ByteView bytes_;
    bool strict_;
    uint32_t authored_;
    LintRun run_;
    // Filled by lint() once the header has parsed; the check methods read it and must not run
    // earlier.
    ZpkHeader h_;
    unsigned boundary_ = 256;
    std::bitset<256> below_boundary_;  // the indices below boundary_
    std::unordered_map<FrameKey, Result<ZpkFrameScan>, FrameKeyHash> scans_;
};

}  // namespace

// These words are also what the JSON codec below matches against, so changing one changes what
// that codec accepts.
std::string_view severity_text(Severity severity) {
    switch (severity) {
        case Severity::Info: return "info";
        case Severity::Fidelity: return "fidelity";
        case Severity::Visual: return "visual";
        case Severity::Crash: return "crash";
    }
    // Reached only by a value outside the four enumerators, for example one made by a cast.
    return "info";
}

// Stores findings up to the limit for a rule, then one note that more were suppressed, then
// nothing further. With a limit of 3, ten findings would leave three messages and one note. The
// count goes on rising, so the note appears once.
void push_finding(LintRun& run, std::string_view rule, Severity severity, std::string message) {
    unsigned& count = run.per_rule[std::string(rule)];
    ++count;
    if (count <= lint_limits::kFindingsPerRule) {
        run.findings.push_back({std::string(rule), severity, std::move(message)});
    } else if (count == lint_limits::kFindingsPerRule + 1) {
        // The note takes the severity of the finding that crossed the limit, which may differ from
        // those stored before it under the same rule.
        run.findings.push_back({std::string(rule), severity, "(further " + std::string(rule) + " findings suppressed)"});
    }
}

std::vector<Finding> lint_zpk(ByteView bytes, bool strict, uint32_t authored_flags) {
    return SpriteLinter(bytes, strict, authored_flags).run();
}

// Keeps the two higher severities and drops info and fidelity. An empty result therefore does not
// mean that the linter had nothing to say.
std::vector<std::string> gate_findings(const std::vector<Finding>& findings) {
    std::vector<std::string> texts;
    for (const Finding& f : findings)
        if (f.severity == Severity::Visual || f.severity == Severity::Crash)
            texts.push_back("[" + f.rule + "] " + f.message);
    return texts;
}

BloLintReport lint_blo(ByteView bytes, bool strict, uint32_t authored_flags) {
    // Passes the whole file as the head, so the directory is present whenever the length allows
    // it. The callback is reached only for ranges that end within the length, which keeps the
    // subspan inside the buffer.
    return lint_blo_directory(bytes, bytes.size(), [&](uint64_t, uint32_t offset, uint32_t size) {
        return lint_zpk(bytes.subspan(offset, size), strict, authored_flags);
    });
}

// head needs to hold only the header and directory, while length is the size of the whole file. A
// caller can therefore lint a large archive without loading it and fetch sprite bytes in
// lint_entry as they are asked for.
BloLintReport lint_blo_directory(ByteView head, uint64_t length, const SpriteEntryLint& lint_entry) {
    BloLintReport report;
    LintRun run;
    // Each way out goes through this lambda, because the findings gather in run and must be moved
    // into the report before it is returned.
    auto finish = [&]() {
        report.findings = std::move(run.findings);
        return std::move(report);
    };
    if (length < blo_layout::kHeaderSize) {
        push_finding(run, "C10", Severity::Crash, "BLO shorter than 8-byte directory header");
        return finish();
    }
    // Differs from the check above: the file is long enough, but the caller's view of it is not.
    if (head.size() < blo_layout::kHeaderSize) {
        push_finding(run, "C10", Severity::Crash, "directory not available to the linter");
        return finish();
    }
    const uint32_t version = load_u32_le(head.data());
    if (version != 1 && version != 2) {
        push_finding(run, "C10", Severity::Crash, "unsupported BLO version " + to_string(version));
        return finish();
    }
    const uint32_t count = load_u32_le(head.data() + 4);
    const uint64_t width = blo_name_width(version);
    const uint64_t record_size = blo_record_size(version);
    // Computed in 64 bits because count is an unchecked 32-bit value from the file. The two checks
    // that follow bound the loop by bytes that are really there.
    const uint64_t directory_end = blo_layout::kHeaderSize + uint64_t(count) * record_size;
    if (length < directory_end) {
        push_finding(run, "C10", Severity::Crash,
                     "directory claims " + to_string(count) + " entries needing " + to_string(directory_end) +
                         " bytes, file has " + to_string(length));
        return finish();
    }
    if (head.size() < directory_end) {
        push_finding(run, "C10", Severity::Crash, "directory not available to the linter");
        return finish();
    }

    std::unordered_map<std::string, std::string> first_with_lower;
    // Entries that share one byte range lint alike; each range is linted once.
    std::unordered_map<uint64_t, std::vector<Finding>> linted;
    std::string previous_lower;
    bool sorted = true;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* record = head.data() + blo_layout::kHeaderSize + i * record_size;
        // The name is still read after this finding; the search below is bounded by the field
        // width and takes the full field when there is no NUL.
        if (record[width - 1] != 0)
            push_finding(run, "C10", Severity::Crash,
                         "entry " + to_string(i) + ": name field not null-terminated (>" + to_string(width - 1) +
                             " chars)");
        const uint8_t* name_end = std::find(record, record + width, uint8_t{0});
        const std::string name = utf8_lossy(ByteView(record, static_cast<size_t>(name_end - record)));
        // The lowercased name serves the collision check, the order check and the extension test,
        // so all three ignore case in the same way.
        std::string lower = unicode_lowercase(name);

        // The first spelling stays in the map, so each later collision is reported against the
        // earliest entry with that name.
        auto [first, inserted] = first_with_lower.emplace(lower, name);
        if (!inserted)
            push_finding(run, "C10", Severity::Visual,
                         "case-insensitive name collision: '" + name + "' vs '" + first->second + "' " +
                             std::string(kDash) + " game lookup is ambiguous");
        // Equal names do not break the order; they are covered by the collision check.
        if (i > 0 && lower < previous_lower) sorted = false;

        const uint32_t offset = load_u32_le(record + width);
        const uint32_t size = load_u32_le(record + width + 4);
        // Added in 64 bits, since two 32-bit values can sum past the 32-bit range and would
        // otherwise seem to fit in the file.
        const uint64_t end = uint64_t(offset) + size;
        const bool is_sprite = lower.ends_with(".zpk");
        // Done after the last use of lower and before the continue statements, so entries that are
        // skipped still take part in the order check.
        previous_lower = std::move(lower);
        if (end > length) {
            push_finding(run, "C10", Severity::Crash,
                         "entry '" + name + "': data [" + to_string(offset) + ", " + to_string(end) +
                             ") exceeds file length " + to_string(length));
            continue;
        }
        if (!is_sprite) continue;
        // Offset and size fill separate halves, so different ranges cannot share a key: offset
        // 0x10 and size 0x200 give 0x0000001000000200.
        const uint64_t range_key = (uint64_t(offset) << 32) | size;
        auto found = linted.find(range_key);
        // lint_entry runs only for the first entry with this range and receives that entry's
        // number; later ones reuse the stored findings under their own names.
        if (found == linted.end())
            found = linted.emplace(range_key, lint_entry(i, offset, size)).first;
        // Counts sprite entries and not distinct ranges, and leaves out those whose data runs past
        // the file. Sprites with no findings are counted here but get no item in report.entries.
        ++report.zpk_entry_count;
        if (!found->second.empty()) report.entries.push_back({name, found->second});
    }
    if (!sorted)
        push_finding(run, "F4", Severity::Fidelity, "entries not sorted case-insensitively (Kelpwright convention)");
    // Set only when the whole directory was walked; the early exits above leave the report's
    // initial value.
    report.entry_count = count;
    return finish();
}

}  // namespace morvask::formats

namespace morvask {

// Finds the severity by comparing with severity_text, so the two cannot drift apart. The match is
// exact and case-sensitive, and a value that is not a string goes to the mismatch error like an
// unknown word.
formats::Severity JsonCodec<formats::Severity>::decode(const Json& value) {
    for (formats::Severity s : {formats::Severity::Info, formats::Severity::Fidelity, formats::Severity::Visual,
                                formats::Severity::Crash})
        if (value.is_string() && value.get<std::string>() == formats::severity_text(s)) return s;
    json_detail::throw_mismatch(value, "a severity (\"info\", \"fidelity\", \"visual\" or \"crash\")");
}

}  // namespace morvask
