#pragma once
// The three stages of a conversion run: the sheet, the sprite behind the lint gate, and
// the archive with its re-check and summary line.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"
#include "formats/zpk_lint.h"
#include "formats/zpk_writer.h"
#include "tools/zpk_convert/options.h"

namespace morvask::tools::zpk_convert {

// A folder of the run's own (mode 0700, under $TMPDIR or /tmp), made on first use and
// removed with everything in it when the run ends.
class RunTempFolder {
public:
    RunTempFolder() = default;
    RunTempFolder(const RunTempFolder&) = delete;
    RunTempFolder& operator=(const RunTempFolder&) = delete;
    ~RunTempFolder();

    // The path of `name` inside the folder.
    Result<std::string> file(std::string_view name);

private:
    std::string path_;
};

// The sheet as indices and palette, held against the job's cell grid. A sheet that is not
// a BMP is first converted to a palette BMP in the run's temporary folder, so no file
// beside the sheet is created, replaced or removed.
Result<formats::IndexedSheet> prepare_sheet(const ConvertJob& job, RunTempFolder& temp);

struct GatedSprite {
    Bytes bytes;
    uint8_t authored = 0;  // the job's authored flags, plus NoCompression when asked for
};

// Encodes the sprite and lints it strictly; a Visual or Crash finding refuses it. Otherwise
// every finding is written to `out` as a lint line.
Result<GatedSprite> encode_and_gate(const ConvertJob& job, const formats::IndexedSheet& sheet, std::ostream& out);

// Reads the archive once, writes the archive with the sprite added to a new file beside it,
// reads that file back and lints it whole; only an archive that passes replaces the
// original. A sprite name the archive cannot store as given is refused before anything is
// written. Writes the summary line on success.
Result<void> store_and_recheck(const ConvertJob& job, GatedSprite sprite, std::ostream& out);

// The highest severity of the archive's own findings and of every entry's; none when there are none.
std::optional<formats::Severity> worst_severity(const formats::BloLintReport& report);

// "Info", "Fidelity", "Visual" or "Crash".
std::string_view fmt_severity_debug(formats::Severity severity);

// Finding { rule: "C10", severity: Crash, message: "..." } with quotes, backslashes and
// unprintable characters escaped.
std::string fmt_finding_debug(const formats::Finding& finding);

// "[<finding>, <finding>]".
std::string fmt_findings_debug(const std::vector<formats::Finding>& findings);

// The whole run: 0 after the summary line, 1 after one error line on `err`, 2 after the usage line.
int converter_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morvask::tools::zpk_convert
