// Every command that takes a path refuses a path holding a NUL before its body runs: the
// system would cut the path at the NUL and act on another file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/command_table.h"
#include "net/commands/game_commands.h"
#include "shell/async_runtime.h"
#include "shell/dispatcher.h"

using namespace morvask;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Commands run here as requests through shell::invoke_handler and are not called as functions, so
// the tests see the answer text a caller would get. gtest builds a new fixture per test, which
// gives each test its own directory, command table and core.
class PathArguments : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-nul-XXXXXX").string();
        // mkdtemp writes the chosen suffix over the six X characters, so it needs the writable
        // buffer of a std::string. root_ is set from the pattern only after this succeeds.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        app::add_file_commands(table_);
        app::add_archive_commands(table_);
        app::add_sprite_commands(table_);
        app::add_image_commands(table_);
        app::add_lint_commands(table_);
        app::add_media_commands(table_);
        app::add_map_commands(table_);
        app::add_server_commands(table_);
        app::add_server_release_commands(table_);
        app::add_install_commands(table_);
        app::add_net_commands(table_);
        core_->states.manage(net::new_net_state(net::default_net_environment()));
        // call() dereferences core_->runtime to drain it, so the runtime has to be in place before
        // the first request is sent.
        core_->runtime = std::make_shared<shell::AsyncRuntime>(2, 2);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Asynchronous commands answer on the runtime, so the answer is read after it drained.
    shell::Answer call(const std::string& name, const Json& args) {
        // The answer is held by shared_ptr because the responder may still be alive, or run on a
        // runtime thread, while call() waits. The lambda keeps its own reference. A command that
        // never answers leaves the default-constructed Answer, which is what the caller then gets.
        auto answer = std::make_shared<shell::Answer>();
        shell::Request request{name, shell::RequestBody::json(args.dump()), shell::WindowRef{"main", shell::AppHandle(core_)},
                               std::make_shared<shell::Responder>([answer](shell::Answer a) { *answer = std::move(a); })};
        // call() returns a value and the ASSERT macros need a void function, so a failure here is
        // recorded and the call goes on to drain the runtime.
        EXPECT_TRUE(shell::invoke_handler(table_, request)) << name;
        core_->runtime->drain();
        return *answer;
    }

    fs::path root_;
    shell::CommandTable table_;
    // Held by shared_ptr because AppHandle is constructed from it. The core exists before SetUp
    // runs, which then fills in its states and runtime.
    std::shared_ptr<shell::AppCore> core_ = std::make_shared<shell::AppCore>();
};

TEST_F(PathArguments, APathWithANulIsRefusedByEveryCommandThatTakesOne) {
    // A real file stands exactly where a cut path would end, so a command that let the path
    // through would find something to read, overwrite or delete. The temporary ofstream closes at
    // the end of its statement, so the text is on disk before the first command runs.
    const std::string victim = (root_ / "a").string();
    std::ofstream(victim) << "keep";
    // The length 10 counts the NUL and the nine characters of "/anything". Without it the string
    // constructor would stop at the NUL, add nothing, and leave cut equal to victim.
    const std::string cut = victim + std::string("\0/anything", 10);
    // The good path comes first, so a check that looked no further than the first element of a
    // list would let this one through.
    const Json list = Json::array({victim, cut});
    struct Case {
        const char* command;
        // Name of the argument that holds the NUL, which the refusal must quote. For list
        // arguments it is the name of the list, not the position of the bad element.
        const char* key;
        Json args;
    };
    // The argument named by key is the one with the NUL; a second path in the same row is the
    // valid victim. A command with two paths to check can have two rows, as extract_server_zip has
    // for zipPath and destPath. Fillers such as "x" need not make sense, since the refusal comes
    // before the body looks at them. A new command that takes a path needs a row here.
    const std::vector<Case> cases = {
        {"delete_file", "path", {{"path", cut}}},
        {"file_exists", "path", {{"path", "/etc/passwd" + std::string("\0x", 2)}}},
        {"read_file_bytes", "path", {{"path", cut}}},
        {"read_file_base64", "path", {{"path", cut}}},
        {"write_file_base64", "path", {{"path", cut}, {"data", "QQ=="}}},
        {"find_files_recursive", "directory", {{"directory", cut}, {"extension", "x"}}},
        {"list_directory_files", "directory", {{"directory", cut}, {"extensionPrefix", ""}}},
        {"open_in_file_manager", "path", {{"path", cut}}},
        {"find_available_filename", "basePath", {{"basePath", cut}}},
        {"scan_directory_for_files", "directory", {{"directory", cut}, {"extension", "x"}}},
        {"get_blo_mtime", "bloPath", {{"bloPath", cut}}},
        {"get_blo_mtimes", "bloPaths", {{"bloPaths", list}}},
        {"read_blo_contents", "bloPath", {{"bloPath", cut}}},
        {"read_all_blo_contents", "bloPaths", {{"bloPaths", list}}},
        {"read_all_blo_contents_binary", "bloPaths", {{"bloPaths", list}}},
        {"scan_blo_directory", "path", {{"path", cut}}},
        {"extract_blo_entry", "bloPath", {{"bloPath", cut}, {"entryName", "x"}}},
        {"extract_blo_entry_binary", "bloPath", {{"bloPath", cut}, {"entryName", "x"}}},
        {"export_blo_entry", "outputPath", {{"bloPath", victim}, {"entryName", "x"}, {"outputPath", cut}}},
        {"export_blo_entries_bulk", "outputDir", {{"bloPath", victim}, {"entries", Json::array()}, {"outputDir", cut}}},
        {"export_all_blo_entries", "bloPath", {{"bloPath", cut}, {"outputDir", victim}}},
        {"update_blo_entry", "bloPath", {{"bloPath", cut}, {"entryName", "x"}, {"entryDataBase64", "QQ=="}}},
        {"copy_blo_to_map_folder", "mapFolder", {{"bloPath", victim}, {"mapFolder", cut}}},
        {"read_zpk_file", "path", {{"path", cut}}},
        {"extract_zpk_category", "bloPath", {{"bloPath", cut}, {"entryName", "x"}}},
        {"extract_all_categories_from_blo", "bloPath", {{"bloPath", cut}}},
        {"get_blo_categories_batch", "bloPaths", {{"bloPaths", list}}},
        {"extract_zpk_thumbnail", "bloPath", {{"bloPath", cut}, {"entryName", "x"}, {"frameIndex", 0}, {"maxSize", 8}}},
        {"get_image_info", "path", {{"path", cut}}},
        {"read_image_as_data_url", "path", {{"path", cut}}},
        {"read_image_thumbnail", "path", {{"path", cut}, {"maxSize", 8}}},
        {"save_image_data",
         "outputPath",
         {{"imageData", Json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}, {"outputPath", cut}}},
        {"convert_png_to_bmp", "inputPath", {{"inputPath", cut}, {"outputPath", victim}, {"options", Json::object()}}},
        {"lint_blo_file", "path", {{"path", cut}, {"strict", true}}},
        {"lint_zpk_file", "path", {{"path", cut}, {"strict", true}}},
        {"convert_bmp_to_zpk", "inputPath", {{"inputPath", cut}, {"outputPath", victim}}},
        {"remux_recording", "dstPath", {{"srcPath", victim}, {"dstPath", cut}}},
        {"convert_webm_to_mp4", "webmPath", {{"webmPath", cut}, {"mp4Path", victim}}},
        {"load_compiled_map", "path", {{"path", cut}}},
        {"load_imap_manifest", "path", {{"path", cut}}},
        {"load_imap_textures_batch", "path", {{"path", cut}, {"startIndex", 0}, {"batchSize", 1}}},
        {"extract_imap_textures_to_temp", "path", {{"path", cut}}},
        {"start_zone_server", "serverPath", {{"serverPath", cut}}},
        {"detect_runtime", "serverPath", {{"serverPath", cut}}},
        {"ensure_dotnet_runtime", "serverPath", {{"serverPath", cut}}},
        {"os_bots_spawn", "serverDir", {{"addr", "127.0.0.1:1"}, {"serverDir", cut}}},
        {"os_bots_snapshots", "serverDir", {{"serverDir", cut}}},
        {"zone_arena_caps", "serverDir", {{"serverDir", cut}, {"zoneConfig", "x"}}},
        {"read_server_config", "serverPath", {{"serverPath", cut}}},
        {"write_server_config", "serverPath", {{"serverPath", cut}, {"config", Json::object()}}},
        {"open_server_xml", "serverPath", {{"serverPath", cut}}},
        {"validate_server_path", "path", {{"path", cut}}},
        {"list_game_types", "serverPath", {{"serverPath", cut}}},
        {"sync_scripts_xml", "serverPath", {{"serverPath", cut}}},
        {"list_zone_configs", "serverPath", {{"serverPath", cut}}},
        {"read_zone_level_config", "serverPath", {{"serverPath", cut}, {"cfgName", "x"}}},
        {"write_zone_level_config", "serverPath", {{"serverPath", cut}, {"cfgName", "x"}, {"config", Json::object()}}},
        {"extract_server_zip", "zipPath", {{"zipPath", cut}, {"destPath", victim}}},
        {"extract_server_zip", "destPath", {{"zipPath", victim}, {"destPath", cut}}},
        {"launch_morvask", "morvaskPath", {{"morvaskPath", cut}}},
        {"sync_morvask_assets", "serverPath", {{"morvaskPath", victim}, {"serverPath", cut}}},
        {"check_assets_stale", "morvaskPath", {{"morvaskPath", cut}, {"serverPath", victim}}},
        {"list_asset_files", "serverPath", {{"serverPath", cut}, {"extension", "lvl"}}},
        {"sync_github_folders", "serverPath", {{"serverPath", cut}}},
        {"extract_local_zip", "zipPath", {{"zipPath", cut}}},
        {"launch_vornexeditor", "vornexeditorPath", {{"vornexeditorPath", cut}}},
        {"net_set_morvask_path", "path", {{"path", cut}}},
        {"net_detect_account_url", "morvaskPath", {{"morvaskPath", cut}}},
    };
    for (const Case& c : cases) {
        const shell::Answer answer = call(c.command, c.args);
        EXPECT_EQ(answer.kind, shell::AnswerKind::error) << c.command;
        // The whole text is compared because a body that did run could also end in an error, for
        // instance since victim holds "keep" and is no archive. Json(...).dump() adds the quotes
        // and escapes of a JSON string, the form in which answer.json carries the message. For
        // delete_file the text names `path` and `delete_file`.
        EXPECT_EQ(answer.json, Json("invalid args `" + std::string(c.key) + "` for command `" + c.command +
                                    "`: path contains a NUL character")
                                   .dump())
            << c.command;
    }
    // The commands share one victim, so a single read after the loop covers them all. If the file
    // was deleted the stream does not open and the result is an empty string, which fails the
    // comparison just as changed content does.
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep") << "no command touched the cut path";
}

}  // namespace
