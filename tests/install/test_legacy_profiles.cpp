/*
 * Seeds a JSON registry store and checks how the profile readers turn it into profiles, summaries
 * and the last used profile number. The fixture points XDG_CONFIG_HOME at a fresh folder, so a
 * test that does not call seed sees no store at all. Expected values are compared as encoded JSON,
 * which also fixes field names and order. The readers look the store up themselves, so seeding has
 * to come before the first read.
 */
#include <gtest/gtest.h>

#include "install/legacy_profiles.h"
#include "support/test_files.h"

using namespace morvask;
using namespace morvask::install;
using morvask::testing::ScopedEnv;
using morvask::testing::TempFolder;
using morvask::testing::write_text;

namespace {

class LegacyProfileTest : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv config{"XDG_CONFIG_HOME", temp.path.string()};

    // The folder name must match the one the registry code looks for below XDG_CONFIG_HOME,
    // otherwise the readers see an empty store.
    void seed(const std::string& json) { write_text(temp.path / "com.delvik.morvask-zpk-studio" / "registry.json", json); }
};

// Mixes usable values with ones that must be dropped. Keyboard names that parse as numbers become
// list positions, others go to the named map. "300" shows up in neither, "4" has the wrong type,
// and "+3" lands on the same position as "3".
constexpr const char* kSeed = R"({
  "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Misc": {"LastProfile": {"type": "REG_DWORD", "data": 3}},
  "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile0\\Login": {"Name": {"type": "REG_SZ", "data": "Rook"}},
  "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile0\\Keyboard": {
    "3": {"type": "REG_DWORD", "data": 40},
    "10": {"type": "REG_DWORD", "data": 41},
    "300": {"type": "REG_DWORD", "data": 42},
    "Chat": {"type": "REG_DWORD", "data": 13},
    "+3": {"type": "REG_DWORD_BIG_ENDIAN", "data": 44},
    "4": {"type": "REG_SZ", "data": "not a number"}
  },
  "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile0\\Zone2": {
    "CfgFile": {"type": "REG_SZ", "data": "arena.cfg"},
    "AssignmentItems": {"type": "REG_BINARY", "hex": "0100020003"},
    "AssignmentKeys": {"type": "REG_BINARY", "hex": "41004200"}
  },
  "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile0\\Zone7": {"CfgFile": {"type": "REG_SZ", "data": ""}},
  "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile3\\Login": {"Name": {"type": "REG_SZ", "data": ""}}
})";

}  // namespace

TEST_F(LegacyProfileTest, MissingClientReadsAsEmpty) {
    EXPECT_TRUE(read_legacy_profiles().empty());
    EXPECT_EQ(read_legacy_last_profile(), std::nullopt);
    // Listing treats absence as empty, but asking for one particular profile is an error that
    // names its number.
    EXPECT_EQ(read_legacy_profile(6).error(), "Registry profile 6 not found");
}

TEST_F(LegacyProfileTest, ProfileFromASeededStore) {
    seed(kSeed);
    auto profile = read_legacy_profile(0);
    ASSERT_TRUE(profile.ok()) << profile.error();
    // The list runs up to the highest position kept, 10, with gaps filled by 0; position 3 holds
    // 44 from "+3" and not 40. The item bytes 01 00 02 00 03 read as little-endian pairs give 1
    // and 2, and the odd last byte is dropped. Key bytes 41 00 42 00 give 65 and 66.
    EXPECT_EQ(encode_profile(*profile).dump(),
              R"({"profile":0,"login_name":"Rook","keyboard":[0,0,0,44,0,0,0,0,0,0,41],"keyboard_named":{"Chat":13},)"
              R"("zones":[{"index":2,"cfg_file":"arena.cfg","items":[1,2],"keys":[65,66]}]})");

    auto summaries = read_legacy_profiles();
    ASSERT_EQ(summaries.size(), 2u);
    // The two bound actions are positions 3 and 10; the named Chat entry is not counted.
    EXPECT_EQ(encode_summary(summaries[0]).dump(), R"({"profile":0,"login_name":"Rook","bound_actions":2,"zone_count":1})");
    EXPECT_EQ(encode_summary(summaries[1]).dump(), R"({"profile":3,"login_name":null,"bound_actions":0,"zone_count":0})");
    EXPECT_EQ(read_legacy_last_profile(), 3u);
}

TEST_F(LegacyProfileTest, ValueTypesOutsideTheRulesReadAsAbsent) {
    seed(R"({
      "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Misc": {"LastProfile": {"type": "REG_SZ", "data": "3"}},
      "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile1\\Login": {"Name": {"type": "REG_MULTI_SZ", "data": ["a", "b"]}},
      "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile1\\Keyboard": {"1": {"type": "REG_BINARY", "hex": "01000000"}}
    })");
    // The text "3" is not converted to a number.
    EXPECT_EQ(read_legacy_last_profile(), std::nullopt);
    auto profile = read_legacy_profile(1);
    ASSERT_TRUE(profile.ok());
    // A multi-string is accepted for the name, its parts joined by newlines, whereas four binary
    // bytes are not accepted as a key number.
    EXPECT_EQ(profile->login_name, "a\nb");
    EXPECT_TRUE(profile->keyboard.empty());
    EXPECT_EQ(u16_values_from_bytes({1, 0, 2}), (std::vector<uint16_t>{1}));
}

TEST_F(LegacyProfileTest, AStoreThatIsNotJsonReadsAsEmpty) {
    seed("{not json");
    // A damaged store gives the same empty list as a missing one, with no error to the caller.
    EXPECT_TRUE(read_legacy_profiles().empty());
}
