// Compiled-map commands through the command table: argument decoding and answers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "fixtures.h"
#include "shell/dispatcher.h"
#include "../support/command_call.h"

using namespace imap_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class MapCommands : public ScratchFolder {
protected:
    // Builds a new table for each call, so what one command leaves for the next is on disk, not in
    // the table.
    shell::Answer call(const std::string& name, const Json& args) {
        shell::CommandTable table;
        app::add_map_commands(table);
        return morvask::testing::call_command(table, name, args);
    }
    static Json value(const shell::Answer& answer) { return Json::parse(answer.json); }
    // A refused command also carries JSON text in its answer, so value() can read both kinds and
    // the kind alone tells them apart.
    static bool ok(const shell::Answer& answer) { return answer.kind == shell::AnswerKind::json; }

    // The object is given as a positional array that starts with its id and texture id. Reading
    // the map back gives an object with named fields instead.
    Json map_input() const {
        return Json{{"output_path", path("cmd.imap")},
                    {"map_name", "Via command"},
                    {"objects", Json::array({Json::array({"o", "tex", 1, 2, 0, 1})})},
                    {"floor_tiles", Json::array()},
                    {"camera_x", 5},
                    {"camera_y", 6},
                    {"zoom", 1.5},
                    {"grid_size", 16},
                    {"asset_scale", 1},
                    {"texture_paths", Json::object()},
                    {"embedded_textures", {{"tex", {{"rgba_base64", base64_encode(pixels(1, 2))}, {"width", 1}, {"height", 2}}}}}};
    }
};

TEST_F(MapCommands, CompileThenReadThroughTheTable) {
    auto compiled = call("compile_map", {{"input", map_input()}});
    ASSERT_TRUE(ok(compiled)) << compiled.json;
    EXPECT_THAT(value(compiled).get<std::string>(), StartsWith("Compiled map saved to " + path("cmd.imap") + " (1 textures, "));

    auto info = call("load_imap_manifest", {{"path", path("cmd.imap")}});
    ASSERT_TRUE(ok(info)) << info.json;
    EXPECT_EQ(value(info)["texture_ids"], Json::array({"tex"}));
    EXPECT_EQ(value(info)["texture_count"], 1);
    const Json object = value(info)["manifest"]["objects"][0];
    EXPECT_EQ(object["id"], "o");
    // A field that the short array never set is still present, as null, which is why the object
    // has all 29 fields.
    EXPECT_TRUE(object["flip_x"].is_null());
    EXPECT_EQ(object.size(), 29u);

    auto whole = call("load_compiled_map", {{"path", path("cmd.imap")}});
    ASSERT_TRUE(ok(whole)) << whole.json;
    EXPECT_EQ(value(whole)["textures"][0], (Json{{"id", "tex"}, {"width", 1}, {"height", 2}, {"rgba_base64", base64_encode(pixels(1, 2))}}));

    // Asks for five textures of a map with one; the answer is cut to what exists and is no error.
    auto batch = call("load_imap_textures_batch", {{"path", path("cmd.imap")}, {"startIndex", 0}, {"batchSize", 5}});
    ASSERT_TRUE(ok(batch)) << batch.json;
    EXPECT_EQ(value(batch).size(), 1u);

    auto extracted = call("extract_imap_textures_to_temp", {{"path", path("cmd.imap")}});
    ASSERT_TRUE(ok(extracted)) << extracted.json;
    EXPECT_TRUE(fs::exists(value(extracted)["texture_paths"]["tex"].get<std::string>()));
    auto cleaned = call("cleanup_temp_textures", Json::object());
    ASSERT_TRUE(ok(cleaned));
    EXPECT_TRUE(value(cleaned).is_null());
    // The first call has already removed the files, so this one finds nothing to do and must still
    // succeed.
    EXPECT_TRUE(ok(call("cleanup_temp_textures", Json::object())));
}

TEST_F(MapCommands, ArgumentDecoding) {
    Json lean = map_input();
    lean.erase("embedded_textures");
    lean.erase("turrets");
    // Without embedded textures the object's "tex" could not be found and the compile would fail,
    // so the objects go as well.
    lean["objects"] = Json::array();
    lean["output_path"] = path("lean.imap");
    EXPECT_TRUE(ok(call("compile_map", {{"input", lean}})));

    Json no_paths = map_input();
    no_paths.erase("texture_paths");
    auto refused = call("compile_map", {{"input", no_paths}});
    ASSERT_FALSE(ok(refused));
    EXPECT_THAT(value(refused).get<std::string>(), HasSubstr("missing field `texture_paths`"));
    // The refusal comes while arguments are decoded, before an output file is made.
    EXPECT_FALSE(fs::exists(path("cmd.imap")));

    // A number too large for a double must not become a file that no reader opens.
    std::string huge = Json{{"input", map_input()}}.dump();
    // The number is patched into the text because a double can't hold 1e999. The 10 characters
    // replaced are exactly "zoom":1.5 with its quotes.
    huge.replace(huge.find("\"zoom\":1.5"), 10, "\"zoom\":1e999");
    shell::CommandTable table;
    app::add_map_commands(table);
    shell::Answer answer;
    // The request is built by hand because call() takes parsed JSON. The responder stores the
    // answer in a local variable, so the handler has to answer before invoke_handler returns.
    shell::Request request{"compile_map", shell::RequestBody::json(huge), shell::WindowRef{"main", {}},
                           std::make_shared<shell::Responder>([&](shell::Answer a) { answer = std::move(a); })};
    ASSERT_TRUE(shell::invoke_handler(table, request));
    EXPECT_FALSE(ok(answer)) << answer.json;
    EXPECT_FALSE(fs::exists(path("cmd.imap")));

    auto negative = call("load_imap_textures_batch", {{"path", "x"}, {"startIndex", -1}, {"batchSize", 5}});
    EXPECT_FALSE(ok(negative));
    auto missing = call("load_compiled_map", {{"path", path("none.imap")}});
    ASSERT_FALSE(ok(missing));
    // The reader's own message reaches the caller as a JSON string.
    EXPECT_THAT(value(missing).get<std::string>(), StartsWith("Failed to read .imap file: "));
}

}  // namespace
