// server.xml, scripts.xml, assets.xml and zone .cfg files on small folders built in code.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/server_config.h"
#include "server/text_files.h"
#include "server/zone_files.h"

using namespace morvask;
using namespace morvask::server;
namespace fs = std::filesystem;

namespace {

// Every test gets its own temporary root_, with the server folder dir_ one level below it. That
// leaves room to check what the code reads or writes beside the server folder, such as the Global
// folder or the settings file, and one remove_all clears both levels.
class ServerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the path has to sit in a mutable
        // string; pattern holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "morvask-config-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dir_ = root_ / "srv";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates missing parent folders and replaces an existing file. Binary mode keeps "\r\n" and
    // invalid UTF-8 bytes as given. The stream is a temporary, so the file is flushed and closed
    // before the code under test opens it.
    void put(const fs::path& relative, const std::string& content) {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative, std::ios::binary) << content;
    }
    // Returns the raw bytes. A missing file also gives an empty string, so a test that must tell
    // missing from empty needs fs::exists or names_in.
    std::string get(const fs::path& relative) const {
        std::ifstream in(dir_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists files and folders of one level only. The iteration order of directory_iterator is
    // unspecified, hence the sort before comparing with fixed lists.
    std::vector<std::string> names_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_, dir_;
};

// ---- server.xml ------------------------------------------------------------------------

TEST_F(ServerFolder, TemplateHasItsSizeAndReadsBackItsValues) {
    const std::string text = server_xml_template(ServerPasswords{});
    // The size and the newline count pin the whole template. Editing its text means updating them
    // here, and again where 1678 and 52 appear in the validation and CRLF tests below.
    EXPECT_EQ(text.size(), 1678u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 52);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("    <managerPassword value=\"benchzone748\" />\n"), std::string::npos);
    EXPECT_NE(text.find("         (managerPasswordFromServerXml) - rotating"), std::string::npos);

    ASSERT_TRUE(default_server_xml(dir_ / "server.xml", ServerPasswords{}));
    EXPECT_EQ(get("server.xml"), text);
    struct stat info {};
    ::stat((dir_ / "server.xml").c_str(), &info);
    // The mask drops the file type bits of st_mode and leaves the permission bits, which must be
    // read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto config = read_server_config(dir_);
    ASSERT_TRUE(config) << config.error();
    // The template itself sets 32 players. The reader's fallback for an absent element is 5000, so
    // this also proves that the value came from the file.
    EXPECT_EQ(*config, (ServerConfig{"", "", "Local Test Zone", "Local testing server", "0.0.0.0", "43213", "32"}));

    // Passwords are settings; their values are escaped into the file.
    const std::string custom = server_xml_template(ServerPasswords{"a&b\"c", "007"});
    // The value stands between double quotes, so a raw quote would end it early. "007" keeps its
    // zeros because passwords are handled as text.
    EXPECT_NE(custom.find("<managerPassword value=\"a&amp;b&quot;c\" />"), std::string::npos);
    EXPECT_NE(custom.find("<password value=\"007\" />"), std::string::npos);
}

TEST_F(ServerFolder, PasswordSettingsComeFromTheSettingsFile) {
    ServerHost host;
    // Redirects the settings lookup to root_, so the test doesn't depend on the settings of the
    // machine it runs on.
    host.app_data_dir = [this]() -> Result<fs::path> { return root_; };
    EXPECT_EQ(load_server_passwords(host).manager, "benchzone748");
    // The second entry is a number where a string is expected. Only that password falls back to
    // its default; the valid one beside it is still used.
    std::ofstream(root_ / "server-settings.json") << R"({"default_manager_password": "rotated", "default_database_password": 5})";
    ServerPasswords loaded = load_server_passwords(host);
    EXPECT_EQ(loaded.manager, "rotated");
    EXPECT_EQ(loaded.database, ServerPasswords{}.database);
}

TEST(XmlValue, FindsTheFirstValueElementByExactName) {
    struct Case {
        std::string text;
        std::optional<std::string> zone_name;
    };
    // The lookup works on text, not on an XML tree: value must be the first attribute and in
    // double quotes, and an element inside a comment counts like any other. Known entities and
    // numeric references are decoded, so "&#65;&#x42;" gives "AB", while unknown names, "&#0;" and
    // a lone "&" stay as written.
    const Case cases[] = {
        {R"(<zoneName value="A" />)", "A"},
        {"<zoneName   \n value = \"B\" />", "B"},
        {R"(<zoneNameX value="no" />)", std::nullopt},
        {R"(<zoneName other="x" value="no" />)", std::nullopt},
        {R"(<zoneName value='single' />)", std::nullopt},
        {R"(<zoneName value="unterminated />)", std::nullopt},
        {R"(<!-- <zoneName value="comment" /> --><zoneName value="real" />)", "comment"},
        {R"(<zoneName value="first" /><zoneName value="second" />)", "first"},
        {R"(<zoneName value="a &amp; b &lt;&gt; &quot;&apos; &#65;&#x42; &unknown; &#0; & end" />)",
         "a & b <> \"' AB &unknown; &#0; & end"},
        {"<zoneName value=\"line\nbreak\" />", "line\nbreak"},
        {R"(<xml></xml>)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_xml_value(c.text, "zoneName"), c.zone_name) << c.text;
}

TEST(XmlValue, ReplacesOnlyTheValueAndRoundTripsSpecialCharacters) {
    const std::string text = "<a>\r\n  <zoneName\n value =  \"old\" />\r\n  <zoneName value=\"second\" />\r\n</a>\r\n";
    // Holds the five characters that get escaped, plus "$1" and "\0", which a regex replacement
    // could take for group references. They must arrive in the file literally.
    const std::string name = "It's \"<big>\" & $1 \\0";
    const std::string replaced = replace_xml_value(text, "zoneName", name);
    // Only the text between the quotes changes: the odd spacing around "=", the CRLF endings and
    // the second zoneName element stay as they were.
    EXPECT_EQ(replaced,
              "<a>\r\n  <zoneName\n value =  \"It&apos;s &quot;&lt;big&gt;&quot; &amp; $1 \\0\" />\r\n  <zoneName value=\"second\" />\r\n</a>\r\n");
    EXPECT_EQ(read_xml_value(replaced, "zoneName"), name);
    // With no matching element the text comes back unchanged; nothing is inserted.
    EXPECT_EQ(replace_xml_value(text, "bindPort", "1"), text);
}

TEST_F(ServerFolder, ServerConfigReadsDefaultsAndWritesInPlace) {
    put("server.xml", "<xml></xml>");
    auto empty = read_server_config(dir_);
    ASSERT_TRUE(empty);
    // Absent elements read as empty strings, except bind address, port and player limit, which
    // have defaults.
    EXPECT_EQ(*empty, (ServerConfig{"", "", "", "", "0.0.0.0", "43213", "5000"}));
    ServerConfig changed{"zone.cfg", "GameType_CTF", "Z", "D", "127.0.0.1", "1234", "8"};
    ASSERT_TRUE(write_server_config(dir_, changed));
    // The write reports success although the file has no elements to hold the values. Callers
    // can't take success as proof that every field was stored.
    EXPECT_EQ(get("server.xml"), "<xml></xml>");

    ASSERT_TRUE(default_server_xml(dir_ / "server.xml", ServerPasswords{}));
    std::string crlf = get("server.xml");
    // Turns each "\n" into "\r\n". The insert moves the newline to at + 1, so the search resumes
    // at at + 2; from at + 1 it would find the same newline forever. In "a\nb" the newline at 1
    // moves to 2 and the search goes on from 3.
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
    put("server.xml", crlf);
    ::chmod((dir_ / "server.xml").c_str(), 0640);
    ASSERT_TRUE(write_server_config(dir_, changed));
    EXPECT_EQ(*read_server_config(dir_), changed);
    const std::string after = get("server.xml");
    // One carriage return for each of the template's 52 newlines: the write neither dropped nor
    // added line endings.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\r'), 52);
    EXPECT_NE(after.find("<zoneName value=\"Z\" />\r\n"), std::string::npos);
    // ServerConfig has no password fields, so a write must carry the password elements over
    // untouched.
    EXPECT_NE(after.find("<managerPassword value=\"benchzone748\" />\r\n"), std::string::npos);
    // It holds the passwords: only its owner may read it, whatever mode it had.
    struct stat info {};
    ::stat((dir_ / "server.xml").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"server.xml"});  // no temporary file left
}

TEST_F(ServerFolder, ServerConfigErrors) {
    auto missing = read_server_config(dir_);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to read server.xml: No such file or directory (os error 2)");
    // Writing edits an existing file, so it fails with the same read error and must not create
    // server.xml.
    auto not_written = write_server_config(dir_, ServerConfig{});
    ASSERT_FALSE(not_written);
    EXPECT_EQ(not_written.error(), "Failed to read server.xml: No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(dir_ / "server.xml"));

    // The byte 0xFF can't occur in UTF-8, so the whole file is refused rather than read with
    // substitutes.
    put("server.xml", "<zoneName value=\"\xFF\" />");
    EXPECT_EQ(read_server_config(dir_).error(), "Failed to read server.xml: stream did not contain valid UTF-8");

    put("server.xml", "<zoneName value=\"old\" />");
    ServerConfig broken;
    // The file has no zoneDescription element, yet the value is refused: fields are checked
    // whether or not they would be stored, and one bad field stops the whole write.
    broken.zone_description = "two\nlines";
    auto refused = write_server_config(dir_, broken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Invalid value for zoneDescription: line breaks are not allowed");
    EXPECT_EQ(get("server.xml"), "<zoneName value=\"old\" />");

    // Characters that XML 1.0 does not allow, or that drive a terminal, leave the file as it was.
    const std::string controls[] = {"a\vb", "a\fb", std::string("a\0b", 3), "a\x1b[0mb", "a\tb", "a\x7f",
                                    "a\xc2\x9b", "a\xef\xbf\xbe", "a\xef\xbf\xbf"};
    for (const std::string& value : controls) {
        ServerConfig config;
        config.zone_name = value;
        EXPECT_EQ(write_server_config(dir_, config).error(), "Invalid value for zoneName: control characters are not allowed");
    }
    EXPECT_EQ(get("server.xml"), "<zoneName value=\"old\" />");
    ServerConfig fine;
    // Accepted counterparts with two, three and four bytes. U+FFFD lies directly below the refused
    // U+FFFE and so marks the edge of the range.
    fine.zone_name = "Zone \xc3\xa9 \xef\xbf\xbd \xf0\x9f\x98\x80";
    EXPECT_TRUE(write_server_config(dir_, fine));

    auto no_file = open_server_xml(dir_ / "elsewhere");
    ASSERT_FALSE(no_file);
    EXPECT_EQ(no_file.error(), "server.xml not found");
}

TEST(ServerConfigJson, RecordDecodingNamesTheRecord) {
    Json object = {{"zone_config", "a"}, {"game_type", "b"}, {"zone_name", "c"}, {"zone_description", "d"},
                   {"bind_ip", "e"},     {"bind_port", "f"},  {"max_players", "g"}};
    EXPECT_EQ(json_decode<ServerConfig>(object).max_players, "g");
    EXPECT_EQ(json_encode(json_decode<ServerConfig>(object)).dump(), object.dump());
    // A number isn't converted to text, even for a port.
    object["bind_port"] = 43213;
    EXPECT_THROW(json_decode<ServerConfig>(object), JsonDecodeError);
    try {
        // An array is accepted as a record by position, but only with the exact number of
        // elements. The try block is there to compare the message, which EXPECT_THROW can't do.
        json_decode<ServerConfig>(Json::array({"a", "b"}));
        FAIL();
    } catch (const JsonDecodeError& e) {
        EXPECT_STREQ(e.what(), "invalid length 2, expected struct ServerConfig with 7 elements");
    }
    try {
        json_decode<LevelConfig>(Json("x"));
        FAIL();
    } catch (const JsonDecodeError& e) {
        EXPECT_STREQ(e.what(), "invalid type: string \"x\", expected struct LevelConfig");
    }
    EXPECT_EQ(json_decode<LevelConfig>(Json::array({"1", "2", "3", "4", "5", "6"})).lio_file, "6");
}

TEST_F(ServerFolder, ValidateFillsInWhatAServerFolderLacks) {
    auto none = validate_server_path(dir_, ServerPasswords{});
    ASSERT_TRUE(none);
    // Two separate answers: the call succeeded, and the folder isn't a server folder. In that case
    // nothing may be created, neither inside it nor beside it.
    EXPECT_FALSE(*none);
    EXPECT_TRUE(names_in(dir_).empty());
    EXPECT_FALSE(fs::exists(root_ / "Global"));

    put("ZezeRedeze.dll", "");
    put("assets.xml", "custom assets");
    put("scripts.xml", "old scripts");
    // The trailing slash matters: parent_path of "srv/" is "srv" itself, so a plain parent lookup
    // would put Global inside the server folder. The checks below expect it in root_.
    auto valid = validate_server_path(dir_.string() + "/", ServerPasswords{});
    ASSERT_TRUE(valid);
    EXPECT_TRUE(*valid);
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"ZezeRedeze.dll", "assets", "assets.xml", "scripts", "scripts.xml",
                                                        "server.xml"}));
    EXPECT_TRUE(fs::is_directory(root_ / "Global"));
    EXPECT_EQ(get("assets.xml"), "custom assets");
    // Unlike assets.xml and server.xml, an existing scripts.xml is overwritten; 663 is the size
    // generated when there are no game types.
    EXPECT_EQ(get("scripts.xml").size(), 663u);
    EXPECT_EQ(get("server.xml").size(), 1678u);

    put("server.xml", "kept");
    ASSERT_TRUE(validate_server_path(dir_, ServerPasswords{}));
    EXPECT_EQ(get("server.xml"), "kept");
}

// ---- scripts.xml, assets.xml, game types -------------------------------------------------

TEST_F(ServerFolder, ScriptsXmlWithoutGameTypesDeclaresTheFourBots) {
    const std::string text = scripts_xml_text(dir_);
    EXPECT_EQ(text.size(), 663u);
    // 53 and 22 are the lengths of the expected opening and closing lines, so both ends are
    // compared exactly.
    EXPECT_EQ(text.substr(0, 53), "<!-- Script declaration file -->\n<xml>\n    <scripts>\n");
    EXPECT_EQ(text.substr(text.size() - 22), "    </scripts>\n</xml>\n");
    EXPECT_NE(text.find("        <type value=\"FollowBot\">\n"
                        "            <inheritDefaultScripts value=\"true\" />\n"
                        "            <scriptDir value=\"Bots\\FollowBot\" />\n"
                        "        </type>\n        <type value=\"DuelBot\">"),
              std::string::npos);
    EXPECT_EQ(kDefaultAssetsXml.size(), 91u);
    ASSERT_TRUE(default_assets_xml(dir_ / "assets.xml"));
    EXPECT_EQ(get("assets.xml"), kDefaultAssetsXml);

    // The parent folder isn't created on demand. Searching backwards from position 0 can match
    // only at the start, which makes this a prefix test that leaves the system's own wording open.
    auto failed = generate_scripts_xml(dir_, dir_ / "missing" / "scripts.xml");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("Failed to create scripts.xml: ", 0), 0u);
}

TEST_F(ServerFolder, GameTypesAreFoldersSortedByBytes) {
    auto none = list_game_types(dir_);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "GameTypes folder not found");
    fs::create_directories(dir_ / "scripts/GameTypes/ctf");
    fs::create_directories(dir_ / "scripts/GameTypes/Zed");
    put("scripts/GameTypes/notes.txt", "file");
    auto types = list_game_types(dir_);
    ASSERT_TRUE(types);
    // "Z" is 0x5A and "c" is 0x63, so Zed comes first; an order that ignores case would reverse
    // them. The plain file notes.txt is skipped.
    EXPECT_EQ(*types, (std::vector<std::string>{"GameType_Zed", "GameType_ctf"}));
    EXPECT_NE(scripts_xml_text(dir_).find("<scriptDir value=\"GameTypes\\ctf\" />"), std::string::npos);
}

TEST_F(ServerFolder, SyncAddsMissingGameTypesBeforeTheLastClosingTag) {
    // Both scripts.xml and the GameTypes folder are missing here, and the error names scripts.xml,
    // so that is the one read first.
    auto missing = sync_scripts_xml(dir_);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to read scripts.xml: No such file or directory (os error 2)");
    ASSERT_TRUE(generate_scripts_xml(dir_, dir_ / "scripts.xml"));
    auto no_folder = sync_scripts_xml(dir_);
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().rfind("Failed to read GameTypes directory: ", 0), 0u);

    fs::create_directories(dir_ / "scripts/GameTypes");
    const std::string generated = get("scripts.xml");
    EXPECT_EQ(*sync_scripts_xml(dir_), 0u);
    fs::create_directories(dir_ / "scripts/GameTypes/R&D");
    ASSERT_EQ(*sync_scripts_xml(dir_), 1u);
    const std::string declaration =
        "\t\t<type value=\"GameType_R&amp;D\">\n\t\t\t<inheritDefaultScripts value=\"true\" />\n"
        "\t\t\t<scriptDir value=\"GameTypes\\R&amp;D\" />\n\t\t</type>\n";
    std::string expected = generated;
    // The text goes in right at the closing tag, behind its four spaces of indent. The first new
    // line therefore starts with those spaces plus two tabs, and the closing tag moves to the
    // start of its own line.
    expected.insert(expected.rfind("</scripts>"), declaration);
    EXPECT_EQ(get("scripts.xml"), expected);
    EXPECT_NE(get("scripts.xml").find("    \t\t<type value=\"GameType_R&amp;D\">"), std::string::npos);
    // A repeated sync adds nothing, which requires looking for the escaped name "R&amp;D"; a
    // search for "R&D" would miss it and declare it again.
    EXPECT_EQ(*sync_scripts_xml(dir_), 0u);

    // Present inside a comment counts; without "</scripts>" nothing is added; the last one wins.
    fs::create_directories(dir_ / "scripts/GameTypes/New");
    put("scripts.xml", "<!-- value=\"GameType_New\" value=\"GameType_R&amp;D\" -->");
    EXPECT_EQ(*sync_scripts_xml(dir_), 0u);
    put("scripts.xml", "<scripts></scripts>");
    // Two are added because the R&D folder from above still exists beside New.
    EXPECT_EQ(*sync_scripts_xml(dir_), 2u);
    put("scripts.xml", "<!-- </scripts> --><scripts>\n</scripts>\n");
    EXPECT_EQ(*sync_scripts_xml(dir_), 2u);
    const std::string two = get("scripts.xml");
    EXPECT_EQ(two.rfind("<!-- </scripts> --><scripts>\n\t\t<type", 0), 0u);
}

// ---- zone .cfg files ---------------------------------------------------------------------

TEST_F(ServerFolder, ZoneConfigsAreCfgFilesDirectlyInAssets) {
    EXPECT_EQ(list_zone_configs(dir_).error(), "Assets folder not found");
    put("assets/b.cfg", "");
    put("assets/A.CFG", "");
    put("assets/c.Cfg", "");
    put("assets/d.cfg.bak", "");
    // std::filesystem treats ".cfg" as a name without an extension, so it isn't listed. The
    // subfolder's file and the folder named like a config are left out as well.
    put("assets/.cfg", "");
    put("assets/sub/e.cfg", "");
    fs::create_directories(dir_ / "assets/folder.cfg");
    EXPECT_EQ(*list_zone_configs(dir_), (std::vector<std::string>{"A.CFG", "b.cfg", "c.Cfg"}));
}

TEST(CfgLines, KeyLinesStartAtTheFirstCharacter) {
    struct Case {
        std::string text;
        std::string value;
    };
    // A key matches only at the start of a line, in exact case and directly followed by "=".
    // Values are trimmed, sections are ignored and the first match wins. A missing key and an
    // empty value both give "", so callers can't tell them apart.
    const Case cases[] = {
        {"LvlFile=map.lvl\n", "map.lvl"},
        {"LvlFile=  spaced.lvl  \r\nNext=1\r\n", "spaced.lvl"},
        {"LvlFile =no\n", ""},
        {"  LvlFile=no\n", ""},
        {"[a]\nLvlFile=first\n[b]\nLvlFile=second\n", "first"},
        {"lvlfile=case\n", ""},
        {"LvlFile=", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(read_cfg_value(c.text, "LvlFile"), c.value) << c.text;

    EXPECT_EQ(replace_cfg_value("A=1\r\nLvlFile=old\r\nLvlFile=two\r\n", "LvlFile", "new"),
              "A=1\r\nLvlFile=new\r\nLvlFile=two\r\n");
    // The last line needs no newline to match, and "$1" is stored literally.
    EXPECT_EQ(replace_cfg_value("LvlFile=old", "LvlFile", "$1"), "LvlFile=$1");
    EXPECT_EQ(replace_cfg_value("LvlFile =old\n", "LvlFile", "x"), "LvlFile =old\n");
    // An empty value clears the text but keeps the key, so a later write can still fill it.
    EXPECT_EQ(replace_cfg_value("LvlFile=old\n", "LvlFile", ""), "LvlFile=\n");
}

TEST_F(ServerFolder, LevelConfigWriteKeepsEveryOtherByte) {
    const std::string original =
        "; zone\r\n[Level]\r\nLvlFile=a.lvl\r\nVehFile= b.veh \r\nItmFile=c.itm\r\nRpgFile=d.rpg\r\n"
        "NwsFile=e.nws\r\n [x]\r\nOther=keep\r\nLvlFile=second.lvl\r\n";
    put("assets/zone.cfg", original);
    auto read = read_zone_level_config(dir_, "zone.cfg");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, (LevelConfig{"a.lvl", "b.veh", "c.itm", "d.rpg", "e.nws", ""}));

    // The empty VehFile clears the old value together with its surrounding spaces. LioFile has no
    // line in the file, so "n.lio" is dropped and the call still succeeds.
    ASSERT_TRUE(write_zone_level_config(dir_, "zone.cfg", LevelConfig{"n.lvl", "", "n.itm", "n.rpg", "n.nws", "n.lio"}));
    EXPECT_EQ(get("assets/zone.cfg"),
              "; zone\r\n[Level]\r\nLvlFile=n.lvl\r\nVehFile=\r\nItmFile=n.itm\r\nRpgFile=n.rpg\r\n"
              "NwsFile=n.nws\r\n [x]\r\nOther=keep\r\nLvlFile=second.lvl\r\n");
}

TEST_F(ServerFolder, LevelConfigErrorsAndConfinement) {
    put("assets/zone.cfg", "LvlFile=a\n");
    // Lies in the server folder, one level above assets, so "../outside.cfg" names a file that
    // exists. The refusal below must then come from the name check, not from a failed open.
    put("outside.cfg", "LvlFile=secret\n");
    struct Case {
        std::string name;
        std::string error;
    };
    const Case cases[] = {
        {"missing.cfg", "Config file not found: missing.cfg"},
        {"../outside.cfg", "Invalid config file name: ../outside.cfg"},
        {"/etc/hostname", "Invalid config file name: /etc/hostname"},
        {"..", "Invalid config file name: .."},
        {"", "Invalid config file name: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_zone_level_config(dir_, c.name).error(), c.error);
        EXPECT_EQ(write_zone_level_config(dir_, c.name, LevelConfig{}).error(), c.error);
    }
    EXPECT_EQ(get("outside.cfg"), "LvlFile=secret\n");

    // Written as is, this value would end its line and start a second one that sets LioFile.
    LevelConfig broken{"a\r\nLioFile=injected", "", "", "", "", ""};
    EXPECT_EQ(write_zone_level_config(dir_, "zone.cfg", broken).error(),
              "Invalid value for LvlFile: line breaks are not allowed");
    LevelConfig escape{"", "a\x1b[2J", "", "", "", ""};
    EXPECT_EQ(write_zone_level_config(dir_, "zone.cfg", escape).error(),
              "Invalid value for VehFile: control characters are not allowed");
    // zone.cfg has no VehFile line, yet the bad VehFile value was refused: all values are checked
    // before anything is written.
    EXPECT_EQ(get("assets/zone.cfg"), "LvlFile=a\n");

    // 0xC3 opens a two-byte UTF-8 sequence, and the newline after it can't complete one.
    put("assets/bad.cfg", "LvlFile=\xC3\n");
    EXPECT_EQ(read_zone_level_config(dir_, "bad.cfg").error(), "Failed to read config file: stream did not contain valid UTF-8");
}

}  // namespace
