/*
 * Finds out which .NET major version a server needs and which installed runtime can supply it. The
 * need comes from the server's runtime configuration; the supply comes from the output of "dotnet
 * --list-runtimes" and from folder names under the application's own dotnet folder.
 * find_dotnet_for_major turns the two lists into a program to start, detect_runtime into a status
 * record. Read failures mostly count as nothing found. No result is cached, so both functions run
 * the listing again on each call.
 */
#include "server/runtime_detection.h"

#include <system_error>

#include "base/unicode.h"
#include "commands/lossy_utf8.h"
#include "platform/process.h"
#include "server/text_files.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRuntimeConfig = "ZezeRedeze.runtimeconfig.json";
constexpr std::string_view kNetCoreApp = "Microsoft.NETCore.App";
// "dotnet --list-runtimes" answers at once; a hung one must not hold a command forever.
constexpr std::chrono::seconds kListingTimeLimit{30};

// A u32 in decimal: digits only, one optional leading "+".
std::optional<uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
        // Tested after each digit, so the 64-bit sum cannot overflow: 4294967296 is refused at its
        // tenth digit.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return uint32_t(value);
}

bool starts_with_major(std::string_view version, uint32_t major) {
    // The dot belongs to the prefix, so major 1 does not match "10.0.1".
    const std::string prefix = std::to_string(major) + ".";
    return version.substr(0, prefix.size()) == prefix;
}

bool any_for_major(const std::vector<std::string>& versions, uint32_t major) {
    for (const std::string& v : versions)
        if (starts_with_major(v, major)) return true;
    return false;
}

// length receives the byte count of the space found and is 1 when there is none; first_word relies
// on it to step over a whole multi-byte space.
bool is_unicode_space(std::string_view text, size_t i, size_t& length) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    length = 1;
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
    // The multi-byte white space of Unicode: U+0085, U+00A0, U+1680, U+2000-200A, U+2028,
    // U+2029, U+202F, U+205F, U+3000.
    auto at = [&](std::string_view s) { return text.substr(i, s.size()) == s; };
    for (std::string_view s : {"\xC2\x85", "\xC2\xA0"}) {
        if (at(s)) return length = 2, true;
    }
    for (std::string_view s : {"\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"}) {
        if (at(s)) return length = 3, true;
    }
    // U+2000 to U+200A share their first two bytes and differ in the third, 0x80 to 0x8A. The
    // bounds check covers text that ends after two bytes.
    if (at("\xE2\x80") && i + 2 < text.size() && uint8_t(text[i + 2]) >= 0x80 && uint8_t(text[i + 2]) <= 0x8A)
        return length = 3, true;
    return false;
}

std::string first_word(std::string_view text) {
    size_t i = 0, length = 1;
    while (i < text.size() && is_unicode_space(text, i, length)) i += length;
    // From here the scan moves byte by byte. In valid UTF-8 it cannot stop inside a character,
    // because a continuation byte never equals the first byte of a space.
    const size_t start = i;
    while (i < text.size() && !is_unicode_space(text, i, length)) ++i;
    return std::string(text.substr(start, i - start));
}

}  // namespace

std::optional<RuntimeRequirement> parse_runtime_requirement(std::string_view json_text) {
    if (json_text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
    Result<Json> parsed = parse_json_strict(json_text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto options = parsed->find("runtimeOptions");
    if (options == parsed->end() || !options->is_object()) return std::nullopt;
    const Json* framework = nullptr;
    // An object under "framework" settles the choice whatever its name. The "frameworks" list is
    // searched only when there is no such object, and its first entry with the wanted name wins.
    if (auto single = options->find("framework"); single != options->end() && single->is_object()) {
        framework = &*single;
    } else if (auto list = options->find("frameworks"); list != options->end() && list->is_array()) {
        for (const Json& element : *list) {
            if (!element.is_object()) continue;
            auto name = element.find("name");
            if (name != element.end() && name->is_string() && name->get<std::string>() == kNetCoreApp) {
                framework = &element;
                break;
            }
        }
    }
    if (!framework) return std::nullopt;
    auto version = framework->find("version");
    if (version == framework->end() || !version->is_string()) return std::nullopt;
    const std::string text = version->get<std::string>();
    const size_t first_dot = text.find('.');
    // Without a dot, first_dot is npos and substr takes the whole text. An unreadable major gives
    // no requirement, while an unreadable minor falls back to 0: "8.0.11" gives "8.0", and both
    // "6" and "6.x" give "6.0".
    std::optional<uint32_t> major = parse_u32(std::string_view(text).substr(0, first_dot));
    if (!major) return std::nullopt;
    uint32_t minor = 0;
    if (first_dot != std::string::npos) {
        std::string_view rest = std::string_view(text).substr(first_dot + 1);
        minor = parse_u32(rest.substr(0, rest.find('.'))).value_or(0);
    }
    return RuntimeRequirement{std::to_string(*major) + "." + std::to_string(minor), *major};
}

std::optional<RuntimeRequirement> read_runtime_requirement(const fs::path& server_dir) {
    Result<std::string> text = read_utf8_file(server_dir / kRuntimeConfig);
    if (!text) return std::nullopt;
    return parse_runtime_requirement(*text);
}

std::vector<std::string> parse_runtime_listing(std::string_view output) {
    std::vector<std::string> versions;
    // The trailing space keeps longer framework names from matching. From "Microsoft.NETCore.App
    // 8.0.11 [/usr/share/dotnet/shared/Microsoft.NETCore.App]" the word kept is "8.0.11".
    const std::string prefix = std::string(kNetCoreApp) + " ";
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r' && end < output.size()) line.remove_suffix(1);
        if (line.substr(0, prefix.size()) == prefix) {
            std::string word = first_word(line.substr(prefix.size()));
            if (!word.empty()) versions.push_back(std::move(word));
        }
        start = end + 1;
    }
    return versions;
}

std::vector<std::string> list_system_runtimes() {
    platform::ProcessRequest request;
    request.program = "dotnet";
    request.arguments = {"--list-runtimes"};
    request.time_limit = kListingTimeLimit;
    request.max_output_bytes = 1024 * 1024;
    Result<platform::ProcessOutcome> outcome = platform::run_process(request);
    // A listing that could not be run looks the same to callers as a dotnet without runtimes.
    if (!outcome) return {};
    return parse_runtime_listing(commands::lossy_utf8(outcome->stdout_text));
}

Result<fs::path> private_dotnet_dir(const ServerHost& host) {
    Result<fs::path> data = host.data_dir();
    if (!data) return make_error("Failed to get app data dir: " + data.error());
    return *data / "dotnet";
}

std::optional<fs::path> find_private_dotnet(const ServerHost& host) {
    Result<fs::path> dir = private_dotnet_dir(host);
    if (!dir) return std::nullopt;
    fs::path program = *dir / "dotnet";
    if (!path_exists(program)) return std::nullopt;
    return program;
}

std::vector<std::string> list_private_runtimes(const ServerHost& host) {
    std::vector<std::string> versions;
    Result<fs::path> dir = private_dotnet_dir(host);
    if (!dir) return versions;
    std::error_code error;
    // The folder names serve as the version numbers, so the private dotnet need not be run. A
    // folder that cannot be opened gives an empty list; an error midway ends the loop and keeps
    // the versions found so far.
    fs::directory_iterator it(*dir / "shared" / kNetCoreApp, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kind_error;
        const std::string name = it->path().filename().native();
        if (it->is_directory(kind_error) && !kind_error && is_valid_utf8(name)) versions.push_back(name);
    }
    return versions;
}

// A system-wide runtime is preferred. The private one needs both its program and a version folder
// of the right major, since the folder alone cannot start anything.
std::optional<DotnetChoice> find_dotnet_for_major(const ServerHost& host, uint32_t major) {
    if (any_for_major(list_system_runtimes(), major)) return DotnetChoice{DotnetChoice::Kind::system, "dotnet"};
    if (std::optional<fs::path> program = find_private_dotnet(host)) {
        if (any_for_major(list_private_runtimes(host), major))
            return DotnetChoice{DotnetChoice::Kind::private_runtime, *program};
    }
    return std::nullopt;
}

bool wsl_installed() { return false; }

RuntimeStatus detect_runtime(const ServerHost& host, const std::optional<std::string>& server_path) {
    RuntimeStatus status;
    status.system_runtime_versions = list_system_runtimes();
    status.private_runtime_versions = list_private_runtimes(host);
    const bool private_program = find_private_dotnet(host).has_value();
    status.wsl_installed = wsl_installed();
    status.dotnet_installed = !status.system_runtime_versions.empty();
    status.private_runtime_installed = private_program && !status.private_runtime_versions.empty();

    std::optional<RuntimeRequirement> requirement;
    if (server_path) requirement = read_runtime_requirement(*server_path);
    // Without a readable requirement the version does not matter, and the first kind present
    // decides, system before private. "windows" is the mode name for the system-wide dotnet.
    if (!requirement) {
        status.runtime_mode = status.dotnet_installed            ? "windows"
                              : status.private_runtime_installed ? "private"
                              : status.wsl_installed             ? "wsl"
                                                                 : "none";
        status.requirement_met = status.runtime_mode != "none";
        return status;
    }
    // With a requirement only the same major counts. If 8 is required, the system has 6.0.36 and
    // the private folder 8.0.11, the mode is "private" although dotnet_installed is true.
    const bool system = any_for_major(status.system_runtime_versions, requirement->major);
    const bool private_runtime = any_for_major(status.private_runtime_versions, requirement->major);
    status.runtime_mode = system ? "windows" : private_runtime ? "private" : status.wsl_installed ? "wsl" : "none";
    // Unlike in the branch above, the mode "wsl" does not meet a known requirement, because no
    // version was matched for it.
    status.requirement_met = system || private_runtime;
    status.required_major = requirement->major;
    return status;
}

}  // namespace morvask::server
