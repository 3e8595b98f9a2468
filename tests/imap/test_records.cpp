// Decoding of compiled-map records in both forms: the manifest text of a file, and the
// compiler's argument already parsed by the dispatcher.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "imap/records.h"

using namespace morvask;
using namespace morvask::imap;
using ::testing::HasSubstr;

namespace {

// Holds the six fields an object cannot do without, with no braces around them, so a test can add
// further keys after a comma and close the object itself.
const char* kObjectHead = R"("id":"o1","asset_id":"t","x":1,"y":2,"rotation":0,"scale":1)";

// Builds a whole manifest around `objects`, which must be the text of a JSON array. `extra` is
// pasted in as it stands between floor_tiles and camera_x, so it has to be empty or begin with a
// comma. Passing "" drops the turrets key altogether, which is not the same as an empty list.
std::string manifest_text(const std::string& objects, const std::string& extra = R"(,"turrets":[])") {
    return R"({"name":"m","version":1,"objects":)" + objects + R"(,"floor_tiles":[])" + extra +
           R"(,"camera_x":0,"camera_y":0,"zoom":1,"grid_size":32,"asset_scale":1})";
}

// Builds the compiler's argument with the required keys and no turrets or embedded_textures, so
// decoding it also exercises their defaults. Tests add or erase keys on the returned value to make
// their variants.
Json input_with(const Json& objects) {
    return Json{{"output_path", "/tmp/x.imap"}, {"map_name", "m"}, {"objects", objects}, {"floor_tiles", Json::array()},
                {"camera_x", 0},  {"camera_y", 0},   {"zoom", 1},         {"grid_size", 32},
                {"asset_scale", 1}, {"texture_paths", Json::object()}};
}

// The object's attachment `key` given as `value`, decoded in both forms; one result each.
struct BothForms {
    // Comes from parse_imap_manifest, which reads the text itself and so sees key order and
    // repeated keys.
    Result<CompiledMapObject> file;
    // Comes from decode_compile_map_input, which gets a value already parsed and can judge just
    // what the parser kept.
    Result<CompiledMapObject> argument;
};

// Pastes `value` unquoted into one object text and feeds that same text to both decoders, so a
// difference in the results comes from the decoders. `value` must be valid JSON, because the
// argument form is parsed before it is decoded.
BothForms object_with(const std::string& key, const std::string& value) {
    const std::string object = std::string("{") + kObjectHead + ",\"" + key + "\":" + value + "}";
    auto manifest = parse_imap_manifest(manifest_text("[" + object + "]"));
    auto input = decode_compile_map_input(input_with(Json::array({Json::parse(object)})));
    // Both halves start as errors and are overwritten by the next two statements.
    BothForms out{make_error("unset"), make_error("unset")};
    // Takes the single object out of the manifest, or passes the decoder's message on. A fault in
    // the surrounding manifest would therefore show up here as the object's error.
    out.file = manifest ? Result<CompiledMapObject>(manifest->objects.at(0)) : Result<CompiledMapObject>(make_error(manifest.error()));
    out.argument = input ? Result<CompiledMapObject>(input->objects.at(0)) : Result<CompiledMapObject>(make_error(input.error()));
    return out;
}

// Checks a light for which the caller gave just enabled and type, as true and "point"; the other
// values are the decoder's defaults. The last check asks whether the seven optional fields are
// set, not what they hold. With the nine compared above it, that covers the 16 fields of the
// struct.
void expect_default_light(const CompiledLightSource& light) {
    EXPECT_TRUE(light.enabled);
    EXPECT_EQ(light.type, "point");
    EXPECT_EQ(light.offset_x, 0.0);
    EXPECT_EQ(light.offset_y, 0.0);
    EXPECT_EQ(light.intensity, 1.0);
    EXPECT_EQ(light.radius, 200.0);
    EXPECT_EQ(light.falloff, 1.0);
    EXPECT_EQ(light.color, "#FFFFFF");
    EXPECT_EQ(light.pattern, "steady");
    EXPECT_FALSE(light.angle || light.cone_angle || light.cone_edge_softness || light.area_width ||
                 light.area_height || light.pattern_speed || light.pattern_intensity);
}

// The array form is positional: enabled comes first, type second, and a short array leaves the
// remaining fields at the same defaults as absent keys do.
TEST(ImapAttachments, LightTakesItsDefaultsInObjectAndArrayForm) {
    for (const char* value : {R"({"enabled":true,"type":"point"})", R"([true,"point"])"}) {
        SCOPED_TRACE(value);
        auto both = object_with("light", value);
        for (auto* decoded : {&both.file, &both.argument}) {
            ASSERT_TRUE(*decoded) << decoded->error();
            ASSERT_TRUE((*decoded)->light);
            expect_default_light(*(*decoded)->light);
        }
    }
}

// The message is compared as a substring, so either decoder may put its own context around it, but
// the core wording has to agree between the two forms.
TEST(ImapAttachments, FaultyAttachmentsFailInBothForms) {
    struct Case {
        const char* key;
        const char* value;
        const char* error;
    };
    // A default covers an absent key, not an explicit null: offset_x may be left out, yet null is
    // refused. When several required fields are absent, the first declared is named, so the light
    // without enabled and type reports `enabled`. For arrays the length in the message is the
    // position of the first required element not found: [true] stops at position 1, where type
    // belongs.
    const Case cases[] = {
        {"light", "[true]", "invalid length 1, expected struct CompiledLightSource with 16 elements"},
        {"light", "[]", "invalid length 0, expected struct CompiledLightSource with 16 elements"},
        {"light", R"({"radius":3,"color":"#000","pattern":"pulse"})", "missing field `enabled`"},
        {"light", R"({"type":"spot","radius":3})", "missing field `enabled`"},
        {"light", R"({"enabled":true,"type":"p","offset_x":null})", "invalid type: null, expected f64"},
        {"light", R"({"enabled":true,"type":"p","color":null})", "invalid type: null, expected a string"},
        {"light", R"({"enabled":1,"type":"p"})", "invalid type: integer `1`, expected a boolean"},
        {"warp", "{}", "missing field `enabled`"},
        {"warp", R"({"enabled":true,"cooldown":null})", "invalid type: null"},
        {"warp", R"({"enabled":true,"destination":"here"})", "expected struct CompiledWarpDestination"},
        {"warp", R"({"enabled":true,"destination":{"x":3}})", "missing field `type`"},
        {"warp", R"({"enabled":true,"destination":[]})", "invalid length 0, expected struct CompiledWarpDestination with 8 elements"},
        {"edge_hsv", R"({"north":7})", "expected struct CompiledEdgeHSV"},
        {"physics_shape", "3", "invalid type: integer `3`, expected struct CompiledPhysicsShape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        auto both = object_with(c.key, c.value);
        ASSERT_FALSE(both.file);
        ASSERT_FALSE(both.argument);
        EXPECT_THAT(both.file.error(), HasSubstr(c.error));
        EXPECT_THAT(both.argument.error(), HasSubstr(c.error));
    }
}

// Null leaves an optional field such as angle unset. Keys match by exact spelling, so "Radius" is
// skipped as unknown and neither overrides the 150 nor counts as a repeat of radius.
TEST(ImapAttachments, OptionalFieldsAndKeysThatNameNoField) {
    auto light = object_with("light", R"({"enabled":false,"type":"p","angle":null,"radius":150,"Radius":9})");
    ASSERT_TRUE(light.file) << light.file.error();
    EXPECT_FALSE(light.file->light->angle);
    EXPECT_EQ(light.file->light->radius, 150.0);

    // The JSON spelling of this field is not trigger_radius, so the 9 is ignored and the default
    // of 50 stays. A warp needs no more than enabled, as the one-element array shows.
    for (const char* value : {R"({"enabled":false})", R"({"enabled":false,"trigger_radius":9})", "[false]"}) {
        auto warp = object_with("warp", value);
        for (auto* decoded : {&warp.file, &warp.argument}) {
            ASSERT_TRUE(*decoded) << decoded->error();
            EXPECT_EQ((*decoded)->warp->cooldown, 3.0);
            EXPECT_EQ((*decoded)->warp->trigger_radius, 50.0);
            EXPECT_FALSE((*decoded)->warp->destination);
            EXPECT_FALSE((*decoded)->warp->exit_velocity_multiplier);
        }
    }
    // The elements stand for type, object id, x and y. The null keeps its place, leaving x unset
    // without shifting the 4 away from y, and the four elements after y may be left off.
    auto destination = object_with("warp", R"({"enabled":true,"destination":["object","o2",null,4]})");
    ASSERT_TRUE(destination.argument) << destination.argument.error();
    EXPECT_EQ(destination.argument->warp->destination->object_id, "o2");
    EXPECT_FALSE(destination.argument->warp->destination->x);
    EXPECT_EQ(destination.argument->warp->destination->y, 4.0);
    // A null destination means none, whereas an empty array in its place is refused because a
    // destination needs its type.
    auto no_destination = object_with("warp", R"({"enabled":true,"destination":null})");
    ASSERT_TRUE(no_destination.file);
    EXPECT_FALSE(no_destination.file->warp->destination);
}

TEST(ImapAttachments, EdgeSidesAndPhysicsCornersKeepThreeStates) {
    // Neither form is an error here, unlike for a light, since no side is required. The attachment
    // itself is present and its four sides are unset.
    for (const char* value : {"{}", "[]"}) {
        auto edge = object_with("edge_hsv", value);
        ASSERT_TRUE(edge.file);
        EXPECT_FALSE(edge.file->edge_hsv->north || edge.file->edge_hsv->south || edge.file->edge_hsv->east ||
                     edge.file->edge_hsv->west);
    }
    // A side given as an empty object or array is present with its five fields unset, which
    // differs from a side that was not given. In [[]] the inner array is the first element, so it
    // lands on north.
    for (const char* value : {R"({"north":{}})", R"([[]])"}) {
        auto edge = object_with("edge_hsv", value);
        ASSERT_TRUE(edge.argument) << edge.argument.error();
        const auto& north = *edge.argument->edge_hsv->north;
        EXPECT_FALSE(north.enabled || north.percentage || north.hue || north.saturation || north.value);
    }
    // The single element goes to nw, the first corner. The other three must stay unset instead of
    // turning into false.
    auto shape = object_with("physics_shape", "[true]");
    ASSERT_TRUE(shape.file);
    EXPECT_EQ(shape.file->physics_shape->nw, true);
    EXPECT_FALSE(shape.file->physics_shape->ne || shape.file->physics_shape->se || shape.file->physics_shape->sw);

    // Four corners are expected and five given. The text reader meets the fifth element where the
    // array should close and speaks of trailing characters, while the parsed form knows the full
    // length. The wording differs, so this case cannot join the shared table of faults.
    auto too_long = object_with("physics_shape", "[true,false,true,false,true]");
    ASSERT_FALSE(too_long.file);
    EXPECT_THAT(too_long.file.error(), HasSubstr("trailing characters"));
    ASSERT_FALSE(too_long.argument);
    EXPECT_THAT(too_long.argument.error(), HasSubstr("invalid length 5, expected fewer elements in array"));
}

// A null still counts as the first use of a key, so the decoder has to remember that it saw the
// key, not whether the field holds a value. This is checked for the text form alone, because a
// parsed object has one value per key.
TEST(ImapAttachments, FileFormRefusesARepeatedKeyEvenAfterNull) {
    auto side = parse_imap_manifest(
        manifest_text(std::string("[{") + kObjectHead + R"(,"edge_hsv":{"east":{"enabled":null,"enabled":true}}}])"));
    ASSERT_FALSE(side);
    EXPECT_THAT(side.error(), HasSubstr("duplicate field `enabled`"));
}

TEST(ImapAttachments, FirstFaultyKeyIsDocumentOrderInFilesAndByteOrderInArguments) {
    // "zoom"-like keys: "x" comes first in the document, "id" first in byte order.
    const std::string object = R"({"x":"left","id":5,"asset_id":"t","y":2,"rotation":0,"scale":1})";
    auto file = parse_imap_manifest(manifest_text("[" + object + "]"));
    auto argument = decode_compile_map_input(input_with(Json::array({Json::parse(object)})));
    ASSERT_FALSE(file);
    ASSERT_FALSE(argument);
    EXPECT_THAT(file.error(), HasSubstr("expected f64"));
    EXPECT_THAT(argument.error(), HasSubstr("expected a string"));
}

TEST(ImapRecords, ManifestDefaultsAndRefusals) {
    // Leaving the turrets key out gives an empty list; the first case below shows that null does
    // not.
    auto plain = parse_imap_manifest(manifest_text("[]", ""));
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_TRUE(plain->turrets.empty());
    EXPECT_EQ(plain->zoom, 1.0);  // the integer literal 1

    struct Case {
        std::string text;
        const char* error;
    };
    // The four-element manifest reports length 5 because the fifth element, turrets, falls back to
    // its default, and camera_x at position 5 is the first one truly needed. A turret has five
    // elements, so a sixth is trailing. Values under unknown keys are skipped but must still be
    // well formed, hence the parse error inside "extra". The 200 brackets are well formed and fail
    // on depth alone.
    const Case cases[] = {
        {manifest_text("[]", R"(,"turrets":null)"), "invalid type: null, expected a sequence"},
        {manifest_text("[]", R"(,"turrets":[{"id":"t","x":1,"y":2,"type":null}])"), "invalid type: null"},
        {manifest_text("[]", R"(,"turrets":[["t",1,2,null,"gun","extra"]])"), "trailing characters"},
        {R"(["m",1,[],[]])", "invalid length 5, expected struct CompiledMapManifest with 10 elements"},
        {manifest_text(R"([["o","t",1,2,3]])"), "invalid length 5, expected struct CompiledMapObject with 29 elements"},
        {manifest_text(std::string("[{") + kObjectHead + R"(,"flip_x":0}])"), "invalid type: integer `0`, expected a boolean"},
        {manifest_text(R"([{"ID":"o","asset_id":"t","x":1,"y":2,"rotation":0,"scale":1}])"), "missing field `id`"},
        {manifest_text(R"([{"y":1,"asset_id":"t","rotation":0,"scale":1}])"), "missing field `id`"},
        {manifest_text(std::string("[{") + kObjectHead + R"(,"x":1}])"), "duplicate field `x`"},
        {manifest_text("[]") + " x", "parse error"},
        {manifest_text(std::string("[{") + kObjectHead + R"(,"extra":[1,{"a":]}])"), "parse error"},
        {std::string(200, '[') + std::string(200, ']'), "nesting deeper than 128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto decoded = parse_imap_manifest(c.text);
        ASSERT_FALSE(decoded);
        EXPECT_THAT(decoded.error(), HasSubstr(c.error));
    }
}

TEST(ImapRecords, IntegerFieldsTakeOnlyIntegerLiteralsInRange) {
    struct Case {
        const char* grid;
        const char* error;
    };
    // 32.0 and 3e1 are whole numbers but not integer literals, so the type is wrong. -1 and
    // 4294967296, one more than 32 unsigned bits hold, are integers out of range, so the value is
    // wrong. 18446744073709551616 is 2 to the power 64 and no longer fits a 64-bit integer, which
    // makes it a type error again.
    const Case cases[] = {{"32.0", "invalid type"}, {"3e1", "invalid type"}, {"-1", "invalid value"},
                          {"4294967296", "invalid value"}, {"18446744073709551616", "invalid type"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        std::string text = manifest_text("[]");
        // 14 is the length of "grid_size":32 with its quotes. If manifest_text changes how it
        // writes that key, the search finds nothing and replace throws.
        text.replace(text.find("\"grid_size\":32"), 14, std::string("\"grid_size\":") + c.grid);
        auto decoded = parse_imap_manifest(text);
        ASSERT_FALSE(decoded);
        EXPECT_THAT(decoded.error(), HasSubstr(c.error));
        EXPECT_THAT(decoded.error(), HasSubstr("`grid_size`"));
    }
}

TEST(ImapRecords, ObjectsAndTurretsInTheirShortestForms) {
    // Covers one object with keys and one as the shortest array of six elements, then one turret
    // in each form. The unknown key "skipped" holds deep nesting that has to be passed over whole
    // for flip_y after it to be read.
    auto decoded = parse_imap_manifest(manifest_text(
        std::string("[{") + kObjectHead + R"(,"skipped":[[[{"deep":[1,2,{"x":null}]}]]],"flip_y":null},["o2","t",1,2,3,4]])",
        R"(,"turrets":[["t1",5,6],{"id":"t2","x":1,"y":2}])"));
    ASSERT_TRUE(decoded) << decoded.error();
    const auto& first = decoded->objects.at(0);
    EXPECT_FALSE(first.scale_x || first.flip_x || first.flip_y || first.draw_order || first.physics_enabled ||
                 first.sorting_layer || first.light || first.warp || first.edge_hsv || first.physics_shape ||
                 first.ref_texture_width);
    // The sixth element is scale, the last one an object requires.
    EXPECT_EQ(decoded->objects.at(1).scale, 4.0);
    // Both turrets omit rotation and type; the first stays unset, while the second has a default
    // value.
    for (const auto& turret : decoded->turrets) {
        EXPECT_FALSE(turret.rotation);
        EXPECT_EQ(turret.type, "machinegun");
    }
    // White space after the value is allowed.
    EXPECT_TRUE(parse_imap_manifest(manifest_text("[]") + " \n\r\t "));
}

TEST(ImapRecords, TextureTable) {
    // The two forms may be mixed within one table. In the array form the order is id, width,
    // height, offset, compressed size and uncompressed size.
    auto table = parse_imap_texture_table(
        R"([{"id":"a","width":1,"height":1,"offset":0,"compressed_size":9,"uncompressed_size":4},)"
        R"(["a",2,2,9,10,16]])");
    ASSERT_TRUE(table) << table.error();
    // Ids come back in table order and repeats are kept, so a caller wanting distinct ids must
    // remove duplicates itself.
    EXPECT_EQ(collect_texture_ids(*table), (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(collect_texture_ids({}).empty());

    // An absent offset is an error, not taken as 0, even for the first texture.
    auto no_offset = parse_imap_texture_table(R"([{"id":"a","width":1,"height":1,"compressed_size":9,"uncompressed_size":4}])");
    ASSERT_FALSE(no_offset);
    EXPECT_THAT(no_offset.error(), HasSubstr("missing field `offset`"));
    auto object = parse_imap_texture_table(R"({"id":"a"})");
    ASSERT_FALSE(object);
    EXPECT_THAT(object.error(), HasSubstr("invalid type: map, expected a sequence"));
}

TEST(ImapRecords, CompileInputMapsAndDefaults) {
    Json input = input_with(Json::array());
    auto plain = decode_compile_map_input(input);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_TRUE(plain->turrets.empty());
    EXPECT_TRUE(plain->embedded_textures.empty());

    // The pairs become a JSON object keyed by texture id. An entry may be an object or an array,
    // whose order is rgba_base64, width, height.
    input["embedded_textures"] = {{"tex", Json::array({"AAAA", 1, 1})}, {"", {{"rgba_base64", ""}, {"width", 0}, {"height", 0}}}};
    auto embedded = decode_compile_map_input(input);
    ASSERT_TRUE(embedded) << embedded.error();
    EXPECT_EQ(embedded->embedded_textures.at("tex").rgba_base64, "AAAA");
    EXPECT_EQ(embedded->embedded_textures.count(""), 1u);

    // texture_paths is required although an empty map satisfies it, unlike turrets and
    // embedded_textures, which may be absent.
    Json no_paths = input_with(Json::array());
    no_paths.erase("texture_paths");
    EXPECT_THAT(decode_compile_map_input(no_paths).error(), HasSubstr("missing field `texture_paths`"));
    Json paths_array = input_with(Json::array());
    // An empty array is not accepted in place of an empty map.
    paths_array["texture_paths"] = Json::array();
    EXPECT_THAT(decode_compile_map_input(paths_array).error(), HasSubstr("invalid type: sequence, expected a map"));
    EXPECT_THAT(decode_compile_map_input(Json("x")).error(), HasSubstr("expected struct CompileMapInput"));
}

// Unset optional fields are written as null, not left out, so the reader must accept null for
// them. Reading the text back and comparing both JSON values shows that nothing is lost on the
// way.
TEST(ImapRecords, ManifestWritesEveryFieldInOrderAndNoneAsNull) {
    auto decoded = parse_imap_manifest(manifest_text(std::string("[{") + kObjectHead + R"(,"light":[true,"p"]}])"));
    ASSERT_TRUE(decoded);
    const std::string text = manifest_to_json(*decoded).dump();
    EXPECT_THAT(text, HasSubstr(R"("scale":1.0,"scale_x":null,"scale_y":null,"flip_x":null)"));
    EXPECT_THAT(text, HasSubstr(R"("color":"#FFFFFF","angle":null)"));
    // Searching backwards from position 0 can match just at the start, so this tests that the text
    // begins with these keys in this order.
    EXPECT_EQ(text.rfind(R"({"name":"m","version":1,"objects":)", 0), 0u);
    auto again = parse_imap_manifest(text);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(manifest_to_json(*again), manifest_to_json(*decoded));
}

// A known key gives its position in declaration order, and an unknown one gives the number of
// fields, such as 16 for a light. Adding or moving a field therefore changes these numbers and the
// element counts in the error messages above.
TEST(ImapRecords, KeyMatchersGiveDeclarationPositions) {
    EXPECT_EQ(match_light_source_key("enabled"), 0u);
    EXPECT_EQ(match_light_source_key("pattern_intensity"), 15u);
    EXPECT_EQ(match_light_source_key("Enabled"), 16u);
    EXPECT_EQ(match_map_object_key("ref_texture_height"), 28u);
    EXPECT_EQ(match_map_object_key("nope"), 29u);
    // The JSON key is objectId, although the C++ member is object_id; the member's spelling counts
    // as unknown and yields 8.
    EXPECT_EQ(match_warp_destination_key("objectId"), 1u);
    EXPECT_EQ(match_warp_destination_key("object_id"), 8u);
    EXPECT_EQ(match_manifest_key("asset_scale"), 9u);
    EXPECT_EQ(match_compile_input_key("embedded_textures"), 11u);
    EXPECT_EQ(match_compile_input_key(""), 12u);
}

}  // namespace
