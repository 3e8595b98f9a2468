#pragma once
// Which .NET runtime a server folder requires (its ZezeRedeze.runtimeconfig.json) and which
// runtimes the machine offers: "dotnet" on PATH, or the private runtime in the application
// data folder ("dotnet" with the program "dotnet" inside). There is no WSL on this system:
// its probe answers as for a machine without it. Nothing is cached.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "server/server_host.h"

namespace morvask::server {

struct RuntimeRequirement {
    std::string channel;  // "8.0"
    uint32_t major = 0;
    bool operator==(const RuntimeRequirement&) const = default;
};

struct DotnetChoice {
    enum class Kind { system, private_runtime };
    Kind kind = Kind::system;
    std::filesystem::path program;  // "dotnet" for the system one, the full path otherwise
};

struct RuntimeStatus {
    bool dotnet_installed = false;
    bool wsl_installed = false;
    std::string runtime_mode = "none";
    bool private_runtime_installed = false;
    std::vector<std::string> system_runtime_versions;
    std::vector<std::string> private_runtime_versions;
    std::optional<uint32_t> required_major;
    bool requirement_met = false;

    static constexpr auto json_fields = std::tuple{
        field("dotnet_installed", &RuntimeStatus::dotnet_installed),
        field("wsl_installed", &RuntimeStatus::wsl_installed),
        field("runtime_mode", &RuntimeStatus::runtime_mode),
        field("private_runtime_installed", &RuntimeStatus::private_runtime_installed),
        field("system_runtime_versions", &RuntimeStatus::system_runtime_versions),
        field("private_runtime_versions", &RuntimeStatus::private_runtime_versions),
        field("required_major", &RuntimeStatus::required_major),
        field("requirement_met", &RuntimeStatus::requirement_met)};
};

// The requirement stated by runtime configuration text; none for anything unusable.
std::optional<RuntimeRequirement> parse_runtime_requirement(std::string_view json_text);

// Reads ZezeRedeze.runtimeconfig.json in the folder; never fails (none).
std::optional<RuntimeRequirement> read_runtime_requirement(const std::filesystem::path& server_dir);

// The "Microsoft.NETCore.App" versions of a "dotnet --list-runtimes" output, in order.
std::vector<std::string> parse_runtime_listing(std::string_view output);

// Runs "dotnet --list-runtimes"; empty when it cannot be run.
std::vector<std::string> list_system_runtimes();

// The application data folder joined with "dotnet". Errors: "Failed to get app data dir: {}".
Result<std::filesystem::path> private_dotnet_dir(const ServerHost& host);

// The private runtime's program when it exists.
std::optional<std::filesystem::path> find_private_dotnet(const ServerHost& host);

// The version folders under the private runtime's shared/Microsoft.NETCore.App.
std::vector<std::string> list_private_runtimes(const ServerHost& host);

// The system runtime when it offers the major version, else the private one; none otherwise.
std::optional<DotnetChoice> find_dotnet_for_major(const ServerHost& host, uint32_t major);

// The WSL probe: this system has no WSL.
bool wsl_installed();

RuntimeStatus detect_runtime(const ServerHost& host, const std::optional<std::string>& server_path);

}  // namespace morvask::server
