/*
 * Turns the JSON arguments of sprite batches into plain structs and back. Each struct lists its
 * keys and member pointers in one json_fields tuple, and that tuple drives both decoding and
 * encoding, so a field added there is handled in both directions. The templates in request_detail
 * walk the tuple by key for an object and by position for an array. The JsonCodec specialisations
 * at the end give the JSON layer its way into these templates. A request that does not fit leaves
 * as a JsonDecodeError exception, not as a Result.
 */
#pragma once
// Request records of the batch commands. Each decodes from a JSON object with its
// snake_case keys (other keys ignored) or from an array of its values in field order.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/json.h"

namespace morvask::archive {

// The order of json_fields is also the order of the array form, so moving an entry changes what
// existing arrays mean. Without kRequiredFields an array must have exactly three elements, such as
// ["a.blo", "b.zpk", 7].
struct ZpkBatchRequest {
    std::string blo_path;
    std::string entry_name;
    uint32_t index = 0;
    static constexpr const char* kName = "ZpkBatchRequest";
    static constexpr auto json_fields = std::tuple{field("blo_path", &ZpkBatchRequest::blo_path),
                                                   field("entry_name", &ZpkBatchRequest::entry_name),
                                                   field("index", &ZpkBatchRequest::index)};
};

struct ZpkRenderRequest {
    std::string blo_path;
    std::string entry_name;
    uint32_t index = 0;
    // The key must be present even when the list is empty. decode_zpk_entry takes an empty index
    // list as all frames in order.
    std::vector<uint32_t> frame_indices;
    static constexpr const char* kName = "ZpkRenderRequest";
    static constexpr auto json_fields =
        std::tuple{field("blo_path", &ZpkRenderRequest::blo_path), field("entry_name", &ZpkRenderRequest::entry_name),
                   field("index", &ZpkRenderRequest::index), field("frame_indices", &ZpkRenderRequest::frame_indices)};
};

// request_id is copied unchanged into the result, so a caller can match answers to requests by it.
// A frame_index past the end shows the last frame.
struct ZpkThumbnailRequest {
    std::string request_id;
    std::string blo_path;
    std::string entry_name;
    uint32_t frame_index = 0;
    static constexpr const char* kName = "ZpkThumbnailRequest";
    static constexpr auto json_fields = std::tuple{
        field("request_id", &ZpkThumbnailRequest::request_id), field("blo_path", &ZpkThumbnailRequest::blo_path),
        field("entry_name", &ZpkThumbnailRequest::entry_name), field("frame_index", &ZpkThumbnailRequest::frame_index)};
};

struct ZpkRgbaRequest {
    std::string blo_path;
    std::string entry_name;
    uint32_t index = 0;
    std::vector<uint32_t> frame_indices;
    // Signed, so a negative number decodes without error; light_colour answers white for it.
    int32_t light_permutation = 0;
    static constexpr const char* kName = "ZpkRgbaRequest";
    static constexpr auto json_fields =
        std::tuple{field("blo_path", &ZpkRgbaRequest::blo_path), field("entry_name", &ZpkRgbaRequest::entry_name),
                   field("index", &ZpkRgbaRequest::index), field("frame_indices", &ZpkRgbaRequest::frame_indices),
                   field("light_permutation", &ZpkRgbaRequest::light_permutation)};
};

struct ZpkRgbaParams {
    float light_alpha_scale = 0;
    float bake_alpha = 0;
    float glow_boost = 0;
    float light_gamma = 1.0f;  // may be left out (also as the fourth array element); null is refused
    static constexpr const char* kName = "ZpkRgbaParams";
    // Lowers the array minimum from four to three. Arrays are filled from the front, so fields
    // with a default must stay at the end of json_fields.
    static constexpr size_t kRequiredFields = 3;
    static constexpr auto json_fields = std::tuple{
        field("light_alpha_scale", &ZpkRgbaParams::light_alpha_scale), field("bake_alpha", &ZpkRgbaParams::bake_alpha),
        field("glow_boost", &ZpkRgbaParams::glow_boost), field_or_default("light_gamma", &ZpkRgbaParams::light_gamma)};
};

namespace request_detail {

template <class R>
constexpr size_t field_count() {
    return std::tuple_size_v<std::decay_t<decltype(R::json_fields)>>;
}

// The requires test finds out at compile time whether the record declares kRequiredFields. A
// record that does not is treated as having no optional fields, so a new one starts out strict.
template <class R>
constexpr size_t required_count() {
    if constexpr (requires { R::kRequiredFields; })
        return R::kRequiredFields;
    else
        return field_count<R>();
}

// Decoding texts name the record as "struct <Name>" and array lengths as
// "struct <Name> with <N> elements".
template <class R>
R decode(const Json& value) {
    const std::string struct_name = std::string("struct ") + R::kName;
    constexpr size_t count = field_count<R>();
    // Value-initialised, so a field skipped below keeps the default written in its struct.
    R record{};
    if (value.is_object()) {
        std::apply(
            [&](const auto&... f) {
                // A generic lambda, because the member type differs from field to field. The fold
                // below runs in tuple order, so the first missing key in that order is the one
                // reported.
                auto one = [&](const auto& fld) {
                    auto it = value.find(fld.key);
                    if (it == value.end()) {
                        // The default covers an absent key; a key holding null still goes through
                        // json_decode.
                        if (fld.has_default) return;
                        throw JsonDecodeError(std::string("missing field `") + fld.key + "`");
                    }
                    record.*(fld.member) = json_decode<std::decay_t<decltype(record.*(fld.member))>>(*it);
                };
                (one(f), ...);
            },
            R::json_fields);
        return record;
    }
    if (value.is_array()) {
        // For ZpkRgbaParams, lengths 3 and 4 pass while 2 and 5 throw; the text names the full
        // count, 4, in both cases.
        if (value.size() < required_count<R>() || value.size() > count)
            throw JsonDecodeError("invalid length " + std::to_string(value.size()) + ", expected " + struct_name +
                                  " with " + std::to_string(count) + " elements");
        size_t index = 0;
        std::apply(
            [&](const auto&... f) {
                auto one = [&](const auto& fld) {
                    // With three elements for ZpkRgbaParams the fourth pass has index 3 and reads
                    // nothing, so light_gamma stays 1.0.
                    if (index < value.size())
                        record.*(fld.member) = json_decode<std::decay_t<decltype(record.*(fld.member))>>(value[index]);
                    ++index;
                };
                (one(f), ...);
            },
            R::json_fields);
        return record;
    }
    throw JsonDecodeError("invalid type: " + describe_json(value) + ", expected " + struct_name);
}

}  // namespace request_detail
}  // namespace morvask::archive

namespace morvask {

// A specialisation must sit in a namespace enclosing its primary template, so these are made in
// morvask after archive is closed. encode writes an object holding all fields, defaults included,
// which decode accepts again.
#define MORVASK_SPRITE_REQUEST_CODEC(R)                                                          \
    template <>                                                                                  \
    struct JsonCodec<archive::R> {                                                               \
        static archive::R decode(const Json& value) { return archive::request_detail::decode<archive::R>(value); } \
        static Json encode(const archive::R& record) {                                           \
            Json out = Json::object();                                                           \
            std::apply([&](const auto&... f) { ((out[f.key] = json_encode(record.*(f.member))), ...); }, \
                       archive::R::json_fields);                                                 \
            return out;                                                                          \
        }                                                                                        \
    };

MORVASK_SPRITE_REQUEST_CODEC(ZpkBatchRequest)
MORVASK_SPRITE_REQUEST_CODEC(ZpkRenderRequest)
MORVASK_SPRITE_REQUEST_CODEC(ZpkThumbnailRequest)
MORVASK_SPRITE_REQUEST_CODEC(ZpkRgbaRequest)
MORVASK_SPRITE_REQUEST_CODEC(ZpkRgbaParams)

#undef MORVASK_SPRITE_REQUEST_CODEC

}  // namespace morvask
