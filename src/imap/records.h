/*
 * Couples each decodable struct with a constexpr tuple named `fields` that ties a JSON key to a
 * member pointer and a presence rule. The templates in records.cpp walk that tuple for matching,
 * decoding and encoding, so the tuple, not the member list, defines the format. Input flows from
 * JSON into CompileMapInput; a stored map flows into the manifest and table records, which the
 * readers wrap in the answer structs. Those have no tuple and are only encoded, through the
 * JsonCodec specialisations at the end.
 */
#pragma once
// The compiled-map records: what the map editor sends to the compiler, what a compiled map
// stores (its manifest and texture table) and what the readers answer. Every record
// decodes from an object of its keys or from an array of its fields in declaration order;
// a field is required, optional (absent or null is none) or defaulted (absent takes the
// default, null is refused). Defaults are filled in at decoding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace morvask::imap {

// The decoder consults this twice: on null, where only optional yields none, and on absence, where
// only required fails. An absent optional and an absent defaulted field are handled alike: the
// member keeps its initializer.
enum class Presence { required, optional, defaulted };

// The member's type is part of the entry's type, so the decoder chooses the right conversion for
// each field at compile time.
template <class R, class M>
struct RecordField {
    // Points at a string literal in the records below, so it stays valid for the whole run and no
    // entry owns memory. It is also the name used in error paths.
    const char* key;
    M R::*member;
    Presence presence;
};
// Deduces both template arguments from the member pointer, so the tuples need not spell out any
// types.
template <class R, class M>
constexpr RecordField<R, M> required_field(const char* key, M R::*member) {
    return {key, member, Presence::required};
}
// Meant for a std::optional member: the decoder looks at null this way only when the member has
// that type.
template <class R, class M>
constexpr RecordField<R, M> optional_field(const char* key, M R::*member) {
    return {key, member, Presence::optional};
}
// The default itself is not given here. It is whatever the member's initializer sets, so changing
// that initializer changes how input without the key is read.
template <class R, class M>
constexpr RecordField<R, M> defaulted_field(const char* key, M R::*member) {
    return {key, member, Presence::defaulted};
}

// The quoted texts repeat what the definitions return and have to be kept in step with them.
std::string default_light_color();    // "#FFFFFF"
std::string default_light_pattern();  // "steady"
std::string default_turret_type();    // "machinegun"

// With no required field, both {} and [] decode to a record of nones. Encoding still writes each
// key, with null as its value.
struct CompiledEdgeHSV {
    std::optional<bool> enabled;
    std::optional<double> percentage, hue, saturation, value;
    static constexpr const char* kName = "CompiledEdgeHSV";
    static constexpr auto fields = std::tuple{
        optional_field("enabled", &CompiledEdgeHSV::enabled), optional_field("percentage", &CompiledEdgeHSV::percentage),
        optional_field("hue", &CompiledEdgeHSV::hue), optional_field("saturation", &CompiledEdgeHSV::saturation),
        optional_field("value", &CompiledEdgeHSV::value)};
};

// Two levels of none are kept apart: an absent "north" leaves the edge empty, while "north": {}
// gives an edge that is present but has nothing set.
struct CompiledEdgeHSVConfig {
    std::optional<CompiledEdgeHSV> north, south, east, west;
    static constexpr const char* kName = "CompiledEdgeHSVConfig";
    static constexpr auto fields = std::tuple{
        optional_field("north", &CompiledEdgeHSVConfig::north), optional_field("south", &CompiledEdgeHSVConfig::south),
        optional_field("east", &CompiledEdgeHSVConfig::east), optional_field("west", &CompiledEdgeHSVConfig::west)};
};

// In the array form the corners follow the tuple's order, nw, ne, se, sw. [true, null, false] sets
// nw to true and se to false and leaves the other two at none.
struct CompiledPhysicsShape {
    std::optional<bool> nw, ne, se, sw;
    static constexpr const char* kName = "CompiledPhysicsShape";
    static constexpr auto fields = std::tuple{
        optional_field("nw", &CompiledPhysicsShape::nw), optional_field("ne", &CompiledPhysicsShape::ne),
        optional_field("se", &CompiledPhysicsShape::se), optional_field("sw", &CompiledPhysicsShape::sw)};
};

// Only the type is required; the decoder does not check which of the other fields suit which type,
// so code that uses a destination must allow for any of them being none.
struct CompiledWarpDestination {
    std::string type;
    // The key is "objectId", unlike the member name. "object_id" matches no field here and would
    // be ignored, leaving this at none.
    std::optional<std::string> object_id;
    std::optional<double> x, y, radius;
    std::optional<std::string> shape;
    std::optional<double> width, height;
    static constexpr const char* kName = "CompiledWarpDestination";
    static constexpr auto fields = std::tuple{
        required_field("type", &CompiledWarpDestination::type), optional_field("objectId", &CompiledWarpDestination::object_id),
        optional_field("x", &CompiledWarpDestination::x), optional_field("y", &CompiledWarpDestination::y),
        optional_field("radius", &CompiledWarpDestination::radius), optional_field("shape", &CompiledWarpDestination::shape),
        optional_field("width", &CompiledWarpDestination::width), optional_field("height", &CompiledWarpDestination::height)};
};

// {"enabled": true} alone gives a cooldown of 3.0, a trigger radius of 50.0 and no destination, so
// a warp can be enabled without having anywhere to lead.
struct CompiledWarpConfig {
    bool enabled = false;
    std::optional<CompiledWarpDestination> destination;
    double cooldown = 3.0;
    // Absent "triggerRadius" leaves 50.0, but an explicit null is an error; the multiplier below
    // accepts null because it is optional.
    double trigger_radius = 50.0;
    std::optional<double> exit_velocity_multiplier;
    static constexpr const char* kName = "CompiledWarpConfig";
    static constexpr auto fields = std::tuple{
        required_field("enabled", &CompiledWarpConfig::enabled), optional_field("destination", &CompiledWarpConfig::destination),
        defaulted_field("cooldown", &CompiledWarpConfig::cooldown),
        defaulted_field("triggerRadius", &CompiledWarpConfig::trigger_radius),
        optional_field("exitVelocityMultiplier", &CompiledWarpConfig::exit_velocity_multiplier)};
};

// Enabled and type are the only required keys. A light that gives just those two has no offset,
// intensity 1.0, radius 200.0, falloff 1.0, the default colour and pattern, and none for the rest.
struct CompiledLightSource {
    bool enabled = false;
    std::string type;
    double offset_x = 0.0;
    double offset_y = 0.0;
    double intensity = 1.0;
    double radius = 200.0;
    double falloff = 1.0;
    // Stored as free text: decoding accepts any string, so its form is not checked here.
    std::string color = default_light_color();
    std::optional<double> angle, cone_angle, cone_edge_softness, area_width, area_height;
    std::string pattern = default_light_pattern();
    std::optional<double> pattern_speed, pattern_intensity;
    static constexpr const char* kName = "CompiledLightSource";
    using L = CompiledLightSource;
    // Defaulted and optional fields are interleaved, which matters for the array form: null may
    // stand for an unset angle, but not for an unset pattern, which comes later in the same array.
    static constexpr auto fields = std::tuple{
        required_field("enabled", &L::enabled), required_field("type", &L::type), defaulted_field("offset_x", &L::offset_x),
        defaulted_field("offset_y", &L::offset_y), defaulted_field("intensity", &L::intensity), defaulted_field("radius", &L::radius),
        defaulted_field("falloff", &L::falloff), defaulted_field("color", &L::color), optional_field("angle", &L::angle),
        optional_field("cone_angle", &L::cone_angle), optional_field("cone_edge_softness", &L::cone_edge_softness),
        optional_field("area_width", &L::area_width), optional_field("area_height", &L::area_height),
        defaulted_field("pattern", &L::pattern), optional_field("pattern_speed", &L::pattern_speed),
        optional_field("pattern_intensity", &L::pattern_intensity)};
};

// Identity, position, rotation and uniform scale are required; the rest may be none. None is kept
// as such and not replaced by a neutral value, so users of a decoded object can tell "not set"
// from 0 or false.
struct CompiledMapObject {
    std::string id;
    std::string asset_id;
    double x = 0, y = 0, rotation = 0, scale = 0;
    // Separate from the required uniform scale above. Decoding copies all three as given and does
    // not combine them.
    std::optional<double> scale_x, scale_y;
    std::optional<bool> flip_x, flip_y;
    std::optional<double> hue, saturation, value, opacity;
    std::optional<int32_t> draw_order;
    std::optional<bool> physics_enabled;
    std::optional<int32_t> physics_height_level;
    std::optional<double> physics_scale_x, physics_scale_y, physics_offset_x, physics_offset_y;
    std::optional<std::string> sorting_layer;
    // The nested records decode through the same templates, so a fault inside one carries its full
    // path, such as objects[2].light.radius.
    std::optional<CompiledLightSource> light;
    std::optional<CompiledWarpConfig> warp;
    std::optional<CompiledEdgeHSVConfig> edge_hsv;
    std::optional<CompiledPhysicsShape> physics_shape;
    std::optional<double> physics_rotation;
    std::optional<uint32_t> ref_texture_width, ref_texture_height;
    static constexpr const char* kName = "CompiledMapObject";
    using O = CompiledMapObject;
    // The order here is also the array format. A new optional field put last leaves shorter arrays
    // readable, whereas one put in the middle shifts the elements after it onto the wrong fields.
    static constexpr auto fields = std::tuple{
        required_field("id", &O::id), required_field("asset_id", &O::asset_id), required_field("x", &O::x), required_field("y", &O::y),
        required_field("rotation", &O::rotation), required_field("scale", &O::scale), optional_field("scale_x", &O::scale_x),
        optional_field("scale_y", &O::scale_y), optional_field("flip_x", &O::flip_x), optional_field("flip_y", &O::flip_y),
        optional_field("hue", &O::hue), optional_field("saturation", &O::saturation), optional_field("value", &O::value),
        optional_field("opacity", &O::opacity), optional_field("draw_order", &O::draw_order),
        optional_field("physics_enabled", &O::physics_enabled), optional_field("physics_height_level", &O::physics_height_level),
        optional_field("physics_scale_x", &O::physics_scale_x), optional_field("physics_scale_y", &O::physics_scale_y),
        optional_field("physics_offset_x", &O::physics_offset_x), optional_field("physics_offset_y", &O::physics_offset_y),
        optional_field("sorting_layer", &O::sorting_layer), optional_field("light", &O::light), optional_field("warp", &O::warp),
        optional_field("edge_hsv", &O::edge_hsv), optional_field("physics_shape", &O::physics_shape),
        optional_field("physics_rotation", &O::physics_rotation), optional_field("ref_texture_width", &O::ref_texture_width),
        optional_field("ref_texture_height", &O::ref_texture_height)};
};

// Rotation and scale may be none here, while CompiledMapObject requires both, so the two records
// cannot be read with the same assumptions.
struct CompiledFloorTile {
    std::string id;
    std::string texture_id;
    double x = 0, y = 0;
    std::optional<double> rotation, scale;
    static constexpr const char* kName = "CompiledFloorTile";
    static constexpr auto fields = std::tuple{
        required_field("id", &CompiledFloorTile::id), required_field("texture_id", &CompiledFloorTile::texture_id),
        required_field("x", &CompiledFloorTile::x), required_field("y", &CompiledFloorTile::y),
        optional_field("rotation", &CompiledFloorTile::rotation), optional_field("scale", &CompiledFloorTile::scale)};
};

// Type comes last and is defaulted, so ["t1", 4, 8] is a complete turret of type "machinegun".
// With null in fifth place it is refused, since null is no string.
struct CompiledTurret {
    std::string id;
    double x = 0, y = 0;
    std::optional<double> rotation;
    std::string type = default_turret_type();
    static constexpr const char* kName = "CompiledTurret";
    static constexpr auto fields = std::tuple{
        required_field("id", &CompiledTurret::id), required_field("x", &CompiledTurret::x), required_field("y", &CompiledTurret::y),
        optional_field("rotation", &CompiledTurret::rotation), defaulted_field("type", &CompiledTurret::type)};
};

// One entry of a compiled map's texture table; `offset` counts from the data base.
struct CompiledTexture {
    // Need not be unique: the id list keeps repeats, and extraction numbers the files of entries
    // whose names clash.
    std::string id;
    uint32_t width = 0, height = 0;
    // With a data base of 300, offset 100 and compressed size 50 select the file's bytes 400 to
    // 449. The uncompressed size serves the readers as an upper limit on the output, not as an
    // exact length.
    uint64_t offset = 0, compressed_size = 0, uncompressed_size = 0;
    static constexpr const char* kName = "CompiledTexture";
    static constexpr auto fields = std::tuple{
        required_field("id", &CompiledTexture::id), required_field("width", &CompiledTexture::width),
        required_field("height", &CompiledTexture::height), required_field("offset", &CompiledTexture::offset),
        required_field("compressed_size", &CompiledTexture::compressed_size),
        required_field("uncompressed_size", &CompiledTexture::uncompressed_size)};
};

// The zero initializers are not defaults for input: those fields are required, so a manifest
// without, say, a zoom is refused.
struct CompiledMapManifest {
    std::string name;
    // A field of the manifest itself. The check on opening a file looks at the version in the
    // binary header, not at this one.
    uint32_t version = 0;
    std::vector<CompiledMapObject> objects;
    std::vector<CompiledFloorTile> floor_tiles;
    // The one list that may be absent; it is then empty. Encoding writes it as [] in that case,
    // not as null.
    std::vector<CompiledTurret> turrets;
    double camera_x = 0, camera_y = 0, zoom = 0;
    uint32_t grid_size = 0;
    double asset_scale = 0;
    static constexpr const char* kName = "CompiledMapManifest";
    using M = CompiledMapManifest;
    // Reused by the encoder, so this is the key order of the stored manifest too.
    static constexpr auto fields = std::tuple{
        required_field("name", &M::name), required_field("version", &M::version), required_field("objects", &M::objects),
        required_field("floor_tiles", &M::floor_tiles), defaulted_field("turrets", &M::turrets),
        required_field("camera_x", &M::camera_x), required_field("camera_y", &M::camera_y), required_field("zoom", &M::zoom),
        required_field("grid_size", &M::grid_size), required_field("asset_scale", &M::asset_scale)};
};

// Raw RGBA pixels sent inline; its key in `embedded_textures` is the texture id.
struct EmbeddedTextureData {
    std::string rgba_base64;
    // The decoder does not compare these with the length of the pixel data, so code that uses the
    // pixels has to make sure that width times height times 4 bytes are there.
    uint32_t width = 0, height = 0;
    static constexpr const char* kName = "EmbeddedTextureData";
    static constexpr auto fields = std::tuple{
        required_field("rgba_base64", &EmbeddedTextureData::rgba_base64), required_field("width", &EmbeddedTextureData::width),
        required_field("height", &EmbeddedTextureData::height)};
};

// Decoded in the argument form only. It shares most fields with the manifest but names the map
// `map_name` where the manifest has `name`, so the two are not interchangeable as JSON.
struct CompileMapInput {
    std::string output_path;
    std::string map_name;
    std::vector<CompiledMapObject> objects;
    std::vector<CompiledFloorTile> floor_tiles;
    std::vector<CompiledTurret> turrets;
    double camera_x = 0, camera_y = 0, zoom = 0;
    uint32_t grid_size = 0;
    double asset_scale = 0;
    // Required even when there is nothing to list, in which case {} is sent; the embedded textures
    // below may be left out altogether.
    std::unordered_map<std::string, std::string> texture_paths;
    // Both maps are unordered, so code that needs a stable texture order must set one itself and
    // not rely on iteration.
    std::unordered_map<std::string, EmbeddedTextureData> embedded_textures;
    static constexpr const char* kName = "CompileMapInput";
    using I = CompileMapInput;
    static constexpr auto fields = std::tuple{
        required_field("output_path", &I::output_path), required_field("map_name", &I::map_name),
        required_field("objects", &I::objects), required_field("floor_tiles", &I::floor_tiles), defaulted_field("turrets", &I::turrets),
        required_field("camera_x", &I::camera_x), required_field("camera_y", &I::camera_y), required_field("zoom", &I::zoom),
        required_field("grid_size", &I::grid_size), required_field("asset_scale", &I::asset_scale),
        required_field("texture_paths", &I::texture_paths), defaulted_field("embedded_textures", &I::embedded_textures)};
};

// ---- answers -------------------------------------------------------------------------

struct CompiledTextureData {
    std::string id;
    uint32_t width = 0, height = 0;
    // All decompressed bytes of the texture as text, about a third larger than the raw pixels; a 2
    // by 2 texture carries 16 bytes before encoding.
    std::string rgba_base64;
};

// Holds the pixels of every texture at once, so its size grows with the whole map. Batch loading
// returns the same texture records for a slice of the table.
struct CompiledMapData {
    CompiledMapManifest manifest;
    std::vector<CompiledTextureData> textures;
};

struct ImapManifestInfo {
    CompiledMapManifest manifest;
    std::vector<std::string> texture_ids;
    // Equal to the length of the id list when the reader fills it in. It is also the bound for
    // batch loading: with 10 textures and batches of 4, the start indexes are 0, 4 and 8.
    uint64_t texture_count = 0;
};

// Textures that could not be extracted are missing from the list, so match entries by id and not
// by position in the table.
struct ImapExtractResult {
    CompiledMapManifest manifest;
    std::vector<std::pair<std::string, std::string>> texture_paths;  // id and PNG path, in table order
};

// ---- decoding ------------------------------------------------------------------------

// The key's position among the record's fields, or the field count when it names none.
size_t match_manifest_key(std::string_view key);
// The fields number 29, so "id" gives 0 and an unknown key gives 29. Compare with the count before
// using the result as an index.
size_t match_map_object_key(std::string_view key);
size_t match_compile_input_key(std::string_view key);
size_t match_light_source_key(std::string_view key);
// Matches JSON keys, not member names: "objectId" gives 1, while "object_id" gives 8, which means
// no match.
size_t match_warp_destination_key(std::string_view key);

// A compiled map's manifest and texture table from their JSON text: one value, only
// white space after it, keys unique within each object, nesting at most 128 deep.
Result<CompiledMapManifest> parse_imap_manifest(std::string_view text);
// Each entry is a record of its own, and "[]" is a valid, empty table. A faulty entry fails the
// whole table, with its index in the error.
Result<std::vector<CompiledTexture>> parse_imap_texture_table(std::string_view text);

// The compiler's input from the command's parsed argument.
Result<CompileMapInput> decode_compile_map_input(const Json& value);

// The table's ids in table order, repeats kept.
std::vector<std::string> collect_texture_ids(const std::vector<CompiledTexture>& table);

// The manifest as the compiler stores it: compact, declaration order, none as null.
Json manifest_to_json(const CompiledMapManifest& manifest);
// An array of objects with all keys written, the form parse_imap_texture_table reads back.
Json texture_table_to_json(const std::vector<CompiledTexture>& table);

}  // namespace morvask::imap

namespace morvask {

// The specialisations have to be visible before code uses the codec for these types, so they stand
// in the header. This one has only decode, since the input is never sent back.
template <>
struct JsonCodec<imap::CompileMapInput> {
    static imap::CompileMapInput decode(const Json& value);
};
// Encode only, as for the answer types below. Manifests are read through parse_imap_manifest,
// which adds the nesting check and reports failure in a Result.
template <>
struct JsonCodec<imap::CompiledMapManifest> {
    static Json encode(const imap::CompiledMapManifest& manifest) { return imap::manifest_to_json(manifest); }
};
template <>
struct JsonCodec<imap::CompiledTextureData> {
    static Json encode(const imap::CompiledTextureData& texture);
};
template <>
struct JsonCodec<imap::CompiledMapData> {
    static Json encode(const imap::CompiledMapData& data);
};
// Sends the id list and the count beside the manifest but no pixels, so the answer stays small
// however large the textures are.
template <>
struct JsonCodec<imap::ImapManifestInfo> {
    static Json encode(const imap::ImapManifestInfo& info);
};
// Writes the paths as an object keyed by texture id, although the struct holds them as an ordered
// list of pairs.
template <>
struct JsonCodec<imap::ImapExtractResult> {
    static Json encode(const imap::ImapExtractResult& result);
};

}  // namespace morvask
