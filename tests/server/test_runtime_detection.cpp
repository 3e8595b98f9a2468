// The runtime requirement of a server folder, the "dotnet --list-runtimes" listing (a fake
// dotnet on PATH), the private runtime folder and the runtime status they give.

#include <gtest/gtest.h>

#include "fake_programs.h"
#include "server/runtime_detection.h"

using namespace morvask;
using namespace morvask::server;
using namespace morvask::server::testing;

namespace {

// Prints the file named by $FAKE_DOTNET_LISTING for "--list-runtimes".
constexpr const char* kListingDotnet = R"(#!/bin/sh
[ "$1" = "--list-runtimes" ] && [ -n "$FAKE_DOTNET_LISTING" ] && cat "$FAKE_DOTNET_LISTING"
exit 0
)";

// Each text goes through parse_runtime_requirement; the answer is a "major.minor" label with the
// major as a number, or no value.
TEST(RuntimeRequirement, ReadsTheNetCoreFramework) {
    struct Case {
        std::string json;
        std::optional<RuntimeRequirement> expected;
    };
    // A null framework falls through to the frameworks list, but an object without a version ends
    // the search, although the list after it holds 9.1. Names in the list must match in letter
    // case too. An unreadable minor counts as 0, so "8.x" gives 8.0, and "08.01" gives 8.1. The
    // major must fit 32 bits: 4294967295 passes, 4294967296 does not. A byte order mark or a
    // trailing comment refuses the whole text.
    const Case cases[] = {
        {R"({"runtimeOptions":{"framework":{"name":"Microsoft.NETCore.App","version":"8.0.11"}}})", RuntimeRequirement{"8.0", 8}},
        {R"({"runtimeOptions":{"framework":{"name":"Microsoft.AspNetCore.App","version":"8.0.0"}}})", RuntimeRequirement{"8.0", 8}},
        {R"({"runtimeOptions":{"frameworks":[{"name":"Microsoft.AspNetCore.App","version":"6.0.0"},
            {"name":"Microsoft.NETCore.App","version":"7.0.1"}]}})", RuntimeRequirement{"7.0", 7}},
        {R"({"runtimeOptions":{"framework":null,"frameworks":[{"name":"Microsoft.NETCore.App","version":"9.1"}]}})",
         RuntimeRequirement{"9.1", 9}},
        {R"({"runtimeOptions":{"framework":{"name":"x"},"frameworks":[{"name":"Microsoft.NETCore.App","version":"9.1"}]}})",
         std::nullopt},
        {R"({"runtimeOptions":{"frameworks":[{"name":"microsoft.netcore.app","version":"9.1"}]}})", std::nullopt},
        {R"({"runtimeOptions":{"framework":{"version":"8"}}})", RuntimeRequirement{"8.0", 8}},
        {R"({"runtimeOptions":{"framework":{"version":"8.x"}}})", RuntimeRequirement{"8.0", 8}},
        {R"({"runtimeOptions":{"framework":{"version":"10.0.0-rc.1"}}})", RuntimeRequirement{"10.0", 10}},
        {R"({"runtimeOptions":{"framework":{"version":"08.01"}}})", RuntimeRequirement{"8.1", 8}},
        {R"({"runtimeOptions":{"framework":{"version":"+8.+2"}}})", RuntimeRequirement{"8.2", 8}},
        {R"({"runtimeOptions":{"framework":{"version":"v8.0"}}})", std::nullopt},
        {R"({"runtimeOptions":{"framework":{"version":"4294967296.0"}}})", std::nullopt},
        {R"({"runtimeOptions":{"framework":{"version":"4294967295.0"}}})", RuntimeRequirement{"4294967295.0", 4294967295u}},
        {R"({"runtimeOptions":{"framework":{"version":8}}})", std::nullopt},
        {R"({"runtimeOptions":{}})", std::nullopt},
        {R"([1])", std::nullopt},
        {"\xEF\xBB\xBF{\"runtimeOptions\":{\"framework\":{\"version\":\"8.0\"}}}", std::nullopt},
        {R"({"runtimeOptions":{"framework":{"version":"8.0"}}} // comment)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_runtime_requirement(c.json), c.expected) << c.json;
}

TEST(RuntimeListing, KeepsNetCoreVersionsInOrder) {
    // Three of the seven lines count. A plain space must follow the name, so the tab line drops
    // out, and a name without a version gives nothing. The no-break space and the em space,
    // written as UTF-8 bytes, separate words like blanks, which yields 6.0.36. The repeated 8.0.11
    // stays.
    const std::string listing =
        "Microsoft.AspNetCore.App 8.0.11 [/usr/share/dotnet/shared/Microsoft.AspNetCore.App]\r\n"
        "Microsoft.NETCore.App 8.0.11 [/usr/share/dotnet/shared/Microsoft.NETCore.App]\r\n"
        "Microsoft.NETCore.App\n"
        "Microsoft.NETCore.App \n"
        "Microsoft.NETCore.App\t6.0.1 [x]\n"
        "Microsoft.NETCore.App \xC2\xA0 6.0.36\xE2\x80\x83[y]\n"
        "Microsoft.NETCore.App 8.0.11 [dup]";
    EXPECT_EQ(parse_runtime_listing(listing), (std::vector<std::string>{"8.0.11", "6.0.36", "8.0.11"}));
}

// Puts the three inputs of detect_runtime under the test's control: the listing of the fake
// dotnet, the private folders below data/dotnet and the runtimeconfig of a server folder.
class RuntimeProbe : public FakeProgramFolder {
protected:
    void SetUp() override {
        FakeProgramFolder::SetUp();
        install_program("dotnet", kListingDotnet);
        // The file does not exist yet, so cat prints nothing to standard output and the script
        // still exits with 0: until system_versions runs, dotnet is present but lists no runtime.
        listing_ = root_ / "listing.txt";
        setenv("FAKE_DOTNET_LISTING", listing_.c_str(), 1);
        server_ = root_ / "srv";
        fs::create_directories(server_);
    }
    void TearDown() override {
        unsetenv("FAKE_DOTNET_LISTING");
        FakeProgramFolder::TearDown();
    }
    void system_versions(const std::vector<std::string>& versions) {
        // The desktop runtime comes first in the listing as a line that must not be taken for a
        // .NET Core version.
        std::string text = "Microsoft.WindowsDesktop.App 8.0.0 [z]\n";
        for (const auto& v : versions) text += "Microsoft.NETCore.App " + v + " [/opt/dotnet/shared]\n";
        write(listing_, text);
    }
    // The version is read from the folder name, so empty folders are enough. An empty list with
    // with_program set adds the program to the folders made earlier.
    void private_versions(const std::vector<std::string>& versions, bool with_program) {
        for (const auto& v : versions) fs::create_directories(root_ / "data/dotnet/shared/Microsoft.NETCore.App" / v);
        if (with_program) write(root_ / "data/dotnet/dotnet", "");
    }
    void requires_major(const std::string& version) {
        write(server_ / "ZezeRedeze.runtimeconfig.json",
              R"({"runtimeOptions":{"framework":{"name":"Microsoft.NETCore.App","version":")" + version + R"("}}})");
    }

    fs::path listing_, server_;
};

TEST_F(RuntimeProbe, StatusFollowsWhatIsInstalled) {
    // Without a server folder there is no required major, yet the requirement is not met, because
    // no runtime exists at all.
    RuntimeStatus nothing = detect_runtime(host_, std::nullopt);
    EXPECT_EQ(json_encode(nothing).dump(),
              R"({"dotnet_installed":false,"wsl_installed":false,"runtime_mode":"none","private_runtime_installed":false,)"
              R"("system_runtime_versions":[],"private_runtime_versions":[],"required_major":null,"requirement_met":false})");

    // The server folder has no runtimeconfig, so the system's 6.0.36 is enough to meet the
    // requirement.
    system_versions({"6.0.36"});
    RuntimeStatus system = detect_runtime(host_, server_.string());
    EXPECT_EQ(system.runtime_mode, "windows");
    EXPECT_TRUE(system.requirement_met);
    EXPECT_FALSE(system.required_major.has_value());

    // Required 8; the system has 6; the private folder has 8 but no program.
    requires_major("8.0.11");
    private_versions({"8.0.11"}, false);
    // The status looks at the version folders, so the mode is already "private" here;
    // find_dotnet_for_major needs a program to start and still finds none.
    RuntimeStatus priv = detect_runtime(host_, server_.string());
    EXPECT_EQ(priv.runtime_mode, "private");
    EXPECT_TRUE(priv.requirement_met);
    EXPECT_FALSE(priv.private_runtime_installed);
    EXPECT_EQ(priv.required_major, 8u);
    EXPECT_FALSE(find_dotnet_for_major(host_, 8).has_value());

    private_versions({}, true);
    auto chosen = find_dotnet_for_major(host_, 8);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->kind, DotnetChoice::Kind::private_runtime);
    EXPECT_EQ(chosen->program, root_ / "data/dotnet/dotnet");
    EXPECT_TRUE(detect_runtime(host_, server_.string()).private_runtime_installed);

    // Majors are compared as numbers, not as text: 80.0.1 starts with an 8 but does not serve
    // major 8. With 8.0.2 listed the system wins over the private runtime; without it the choice
    // falls back to the private one.
    system_versions({"80.0.1", "8.0.2"});
    chosen = find_dotnet_for_major(host_, 8);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->kind, DotnetChoice::Kind::system);
    system_versions({"80.0.1"});
    EXPECT_EQ(find_dotnet_for_major(host_, 8)->kind, DotnetChoice::Kind::private_runtime);
}

TEST_F(RuntimeProbe, MissingProgramsAndFoldersGiveEmptyAnswers) {
    setenv("PATH", (root_ / "nowhere").c_str(), 1);
    EXPECT_TRUE(list_system_runtimes().empty());
    // private_dotnet_dir passes the failure on with its own prefix, while list_private_runtimes
    // and detect_runtime turn it into an empty answer.
    host_.app_data_dir = []() -> Result<fs::path> { return make_error("unknown path"); };
    EXPECT_EQ(private_dotnet_dir(host_).error(), "Failed to get app data dir: unknown path");
    EXPECT_TRUE(list_private_runtimes(host_).empty());
    RuntimeStatus status = detect_runtime(host_, (root_ / "missing").string());
    EXPECT_EQ(status.runtime_mode, "none");
    EXPECT_FALSE(status.wsl_installed);
}

}  // namespace
