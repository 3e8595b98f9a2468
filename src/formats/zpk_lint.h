#pragma once
// Linters of sprites and archives. They never fail: every problem is a finding with a rule
// id (C structure, V visual, F fidelity to the legacy converter's output), a severity and
// a message. Strict mode judges sprites this system writes; survey mode describes the
// game's existing assets.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/byte_io.h"
#include "base/json.h"

namespace morvask::formats {

namespace lint_limits {
constexpr unsigned kFindingsPerRule = 10;  // then one "(further ... suppressed)" finding
constexpr uint16_t kMaxSignedFrameCount = 32767;
constexpr uint16_t kLargeUserDataSize = 4096;
}  // namespace lint_limits

enum class Severity : uint8_t { Info = 0, Fidelity = 1, Visual = 2, Crash = 3 };

// "info", "fidelity", "visual" or "crash".
std::string_view severity_text(Severity severity);

struct Finding {
    std::string rule;  // "C1".."C10", "V1".."V5", "F1".."F5"
    Severity severity = Severity::Info;
    std::string message;

    bool operator==(const Finding&) const = default;
    static constexpr auto json_fields = std::tuple{field("rule", &Finding::rule), field("severity", &Finding::severity),
                                                   field("message", &Finding::message)};
};

// The findings of one lint run with its per-rule counters.
struct LintRun {
    std::vector<Finding> findings;
    std::unordered_map<std::string, unsigned> per_rule;
};

// Adds a finding under the cap: ten per rule, then "(further <rule> findings suppressed)"
// with the eleventh's severity, then nothing more of that rule.
void push_finding(LintRun& run, std::string_view rule, Severity severity, std::string message);

// Lints one sprite. authored_flags are the compressionFlags bits the author wants; only the
// mirror/rotation bits and NoCompression are consulted, and only in strict mode.
std::vector<Finding> lint_zpk(ByteView bytes, bool strict, uint32_t authored_flags);

// "[<rule>] <message>" for every Visual or Crash finding, in order; empty means it passes.
std::vector<std::string> gate_findings(const std::vector<Finding>& findings);

struct ZpkLintReport {
    std::string name;               // the entry's name as stored
    std::vector<Finding> findings;  // never empty

    static constexpr auto json_fields =
        std::tuple{field("name", &ZpkLintReport::name), field("findings", &ZpkLintReport::findings)};
};

struct BloLintReport {
    std::vector<Finding> findings;       // the archive's own (C10, F4)
    std::vector<ZpkLintReport> entries;  // sprite entries with findings, directory order
    uint64_t entry_count = 0;            // 0 when the directory could not be read
    uint64_t zpk_entry_count = 0;        // sprite entries linted

    static constexpr auto json_fields =
        std::tuple{field("findings", &BloLintReport::findings), field("entries", &BloLintReport::entries),
                   field("entry_count", &BloLintReport::entry_count),
                   field("zpk_entry_count", &BloLintReport::zpk_entry_count)};
};

// Lints an archive's directory and every entry whose lower-cased name ends in ".zpk".
BloLintReport lint_blo(ByteView bytes, bool strict, uint32_t authored_flags);

// The findings of the sprite entry at directory position `index`, whose data is
// [offset, offset + size) of the archive (inside its length).
using SpriteEntryLint = std::function<std::vector<Finding>(uint64_t index, uint32_t offset, uint32_t size)>;

// lint_blo for an archive of `length` bytes of which only `head` (the start, holding at
// least the header and the whole directory) is at hand: the sprite entries' findings come
// from `lint_entry`, asked once per distinct byte range, in directory order.
BloLintReport lint_blo_directory(ByteView head, uint64_t length, const SpriteEntryLint& lint_entry);

}  // namespace morvask::formats

namespace morvask {

template <>
struct JsonCodec<formats::Severity> {
    static formats::Severity decode(const Json& value);
    static Json encode(formats::Severity value) { return std::string(formats::severity_text(value)); }
};

}  // namespace morvask
