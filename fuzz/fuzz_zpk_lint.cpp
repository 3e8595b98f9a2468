// Outside bytes through the sprite and archive linters, which must never fail; each rule
// gives at most ten findings and the suppression notice.
#include <cstddef>
#include <cstdint>
#include <map>

#include "formats/zpk_lint.h"

using namespace morvask;
using namespace morvask::formats;

namespace {

void check_cap(const std::vector<Finding>& findings) {
    std::map<std::string, unsigned> per_rule;
    for (const Finding& f : findings)
        if (++per_rule[f.rule] > lint_limits::kFindingsPerRule + 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView bytes(data, size);
    const uint32_t authored = size > 0 ? data[size - 1] : 0;
    check_cap(lint_zpk(bytes, true, authored));
    check_cap(lint_zpk(bytes, false, 0));
    const BloLintReport report = lint_blo(bytes, true, authored);
    check_cap(report.findings);
    for (const ZpkLintReport& entry : report.entries) {
        if (entry.findings.empty()) __builtin_trap();
        check_cap(entry.findings);
    }
    if (report.entries.size() > report.zpk_entry_count) __builtin_trap();
    return 0;
}
