/*
 * Converts records to and from JSON by walking each record's `fields` tuple at compile time, so
 * one set of templates serves all of them. File text passes a nesting check and a strict parse
 * before decoding; the command's argument arrives already parsed. Both then enter decode_value,
 * which picks a branch by type and recurses. Failures travel as a private exception that gathers
 * its path on the way up, and the entry points turn it into a Result. Encoding mirrors this
 * without a failure path, and the codecs at the end adapt both directions to the shared JSON
 * layer.
 */
#include "imap/records.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace morvask::imap {

// These feed the member initializers in the record structs, so a record built in code and one
// decoded without the key start with the same text.
std::string default_light_color() { return "#FFFFFF"; }
std::string default_light_pattern() { return "steady"; }
std::string default_turret_type() { return "machinegun"; }

namespace {

// File form: keys in document order, a surplus array element is trailing text.
// Argument form: keys in ascending byte order, a surplus element is a length error.
enum class Form { file, argument };

// Arrays and objects count together: 128 open levels pass, the 129th is refused.
constexpr size_t kMaxNesting = 128;

// A decoding failure on its way out, collecting where it happened ("objects[2].light").
struct DecodeFailure {
    std::string message;
    // Built from the inside out: it is empty where the failure starts, and each enclosing field,
    // element or map entry puts its own segment in front.
    std::string path;
};

[[noreturn]] void fail(std::string message) { throw DecodeFailure{std::move(message), {}}; }

// No dot is placed before a bracket. For a failure inside a light, the segments arrive as "light",
// then "[2]", then "objects", and the path grows from "light" to "[2].light" to
// "objects[2].light".
void prepend_path(DecodeFailure& failure, const std::string& segment) {
    if (failure.path.empty() || failure.path.front() == '[')
        failure.path = segment + failure.path;
    else
        failure.path = segment + "." + failure.path;
}

// These traits choose the branch in the decoder and the encoder. A type that matches none of them
// is treated as a scalar.
template <class T>
struct is_std_optional : std::false_type {};
template <class T>
struct is_std_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_string_map : std::false_type {};
template <class T>
struct is_string_map<std::unordered_map<std::string, T>> : std::true_type {};
// A type counts as a record when it has a static member named `fields`, so a new struct joins the
// decoder and encoder by declaring that tuple, without registration here.
template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(T::fields)>> : std::true_type {};

template <class R>
constexpr size_t field_count() {
    return std::tuple_size_v<std::decay_t<decltype(R::fields)>>;
}

// The field count doubles as "not found", and the first match sticks because `found` changes only
// while it still holds that value. In CompiledTurret, "type" gives 4 and an unknown key gives 5.
template <class R>
size_t match_key(std::string_view key) {
    size_t found = field_count<R>();
    size_t index = 0;
    std::apply([&](const auto&... f) { ((found = (found == field_count<R>() && key == f.key) ? index : found, ++index), ...); },
               R::fields);
    return found;
}

// Declared ahead because records, vectors and maps contain one another, so decode_field needs it
// before its body appears.
template <class T>
T decode_value(const Json& value, Form form);

// Scalars go through the shared decoder; an integer literal it refuses is out of range.
template <class T>
T decode_scalar(const Json& value) {
    // Translates the shared decoder's exception into DecodeFailure; without this the enclosing
    // levels could not add their path segments.
    try {
        return json_decode<T>(value);
    } catch (const JsonDecodeError& e) {
        std::string text = e.what();
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            // The number 14 is the length of "invalid type: ", so only the prefix is swapped and
            // the rest of the message stays. Bool is excluded above because it too is an integral
            // type.
            if (value.is_number_integer() && text.rfind("invalid type: ", 0) == 0)
                text = "invalid value: " + text.substr(14);
        }
        fail(std::move(text));
    }
}

// Being noreturn, it lets decode_record end with this call after its object and array branches,
// with no return value there.
template <class R>
[[noreturn]] void fail_record_type(const Json& value) {
    fail("invalid type: " + describe_json(value) + ", expected struct " + R::kName);
}

template <class R, class M>
void decode_field(R& record, const RecordField<R, M>& f, const Json& value, Form form) {
    try {
        if constexpr (is_std_optional<M>::value) {
            // Null means none only for a field declared optional. For a defaulted field, null goes
            // on to the decoder of the member's own type and gets no default.
            if (f.presence == Presence::optional && value.is_null()) {
                record.*(f.member) = std::nullopt;
                return;
            }
            record.*(f.member) = decode_value<typename M::value_type>(value, form);
        } else {
            record.*(f.member) = decode_value<M>(value, form);
        }
    } catch (DecodeFailure& failure) {
        // Caught by non-const reference and rethrown with a bare throw, so the next level up sees
        // the same exception with the longer path.
        prepend_path(failure, f.key);
        throw;
    }
}

template <class R>
R decode_record(const Json& value, Form form) {
    constexpr size_t count = field_count<R>();
    // The member initializers supply the defaults: a field that is never decoded simply keeps the
    // value set here.
    R record{};
    if (value.is_object()) {
        std::vector<std::pair<const std::string*, const Json*>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
        // Members are decoded one by one and the first failure ends the work, so this order
        // decides which of several bad members is reported. Pointers are sorted, so no value is
        // copied.
        if (form == Form::argument)
            std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
        std::array<bool, count> given{};
        for (const auto& entry : members) {
            const std::string* key = entry.first;
            const Json* member = entry.second;
            const size_t index = match_key<R>(*key);
            // Unknown keys are ignored, so a misspelt optional key leaves its field at none
            // without an error.
            if (index == count) continue;
            if (given[index]) fail("duplicate field `" + *key + "`");
            given[index] = true;
            size_t i = 0;
            // The fields have different types, so a runtime index cannot pick one from the tuple
            // directly. The fold steps through all of them and decodes only where the counter
            // meets the index.
            std::apply([&](const auto&... f) { ((i++ == index ? decode_field(record, f, *member, form) : void()), ...); },
                       R::fields);
        }
        size_t i = 0;
        std::apply(
            [&](const auto&... f) {
                // Runs after the given members are decoded, so a member with a bad value is
                // reported before a missing one. The counter advances in the first operand, which
                // is evaluated for each field whatever its presence.
                auto check = [&](const auto& fld) {
                    if (!given[i++] && fld.presence == Presence::required)
                        fail(std::string("missing field `") + fld.key + "`");
                };
                (check(f), ...);
            },
            R::fields);
        return record;
    }
    if (value.is_array()) {
        size_t i = 0;
        std::apply(
            [&](const auto&... f) {
                // Elements match fields by position. For CompiledTurret, ["t1", 1, 2] leaves
                // rotation at none and type at "machinegun", while ["t1", 1] fails with "invalid
                // length 2" because y is required.
                auto take = [&](const auto& fld) {
                    if (i < value.size()) {
                        decode_field(record, fld, value[i], form);
                    } else if (fld.presence == Presence::required) {
                        fail("invalid length " + std::to_string(i) + ", expected struct " + R::kName + " with " +
                             std::to_string(count) + " elements");
                    }
                    ++i;
                };
                (take(f), ...);
            },
            R::fields);
        // Tested last, so a bad element within the record's own fields is reported before a
        // surplus one. Six elements for CompiledTurret fail in both forms; only the message
        // differs.
        if (value.size() > count) {
            if (form == Form::file)
                fail("trailing characters: element " + std::to_string(count) + " after the last field of struct " +
                     R::kName);
            fail("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
        }
        return record;
    }
    fail_record_type<R>(value);
}

template <class T>
T decode_value(const Json& value, Form form) {
    if constexpr (is_record<T>::value) {
        return decode_record<T>(value, form);
    } else if constexpr (is_vector<T>::value) {
        if (!value.is_array()) fail("invalid type: " + describe_json(value) + ", expected a sequence");
        T out;
        out.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            // The index is added only when an element fails, so good input builds no path strings.
            try {
                out.push_back(decode_value<typename T::value_type>(value[i], form));
            } catch (DecodeFailure& failure) {
                prepend_path(failure, "[" + std::to_string(i) + "]");
                throw;
            }
        }
        return out;
    } else if constexpr (is_string_map<T>::value) {
        if (!value.is_object()) fail("invalid type: " + describe_json(value) + ", expected a map");
        T out;
        for (auto it = value.begin(); it != value.end(); ++it) {
            try {
                out.insert_or_assign(it.key(), decode_value<typename T::mapped_type>(it.value(), form));
            } catch (DecodeFailure& failure) {
                // The key is written as a JSON string, which keeps odd characters readable: a
                // failure in the entry "wall" reads texture_paths["wall"]. The bracket also keeps
                // prepend_path from adding a dot.
                prepend_path(failure, "[" + Json(it.key()).dump() + "]");
                throw;
            }
        }
        return out;
    } else {
        return decode_scalar<T>(value);
    }
}

// An object without an id at index 2 gives "missing field `id` at `objects[2]`"; a failure at the
// root has only the message.
std::string render(const DecodeFailure& failure) {
    if (failure.path.empty()) return failure.message;
    return failure.message + " at `" + failure.path + "`";
}

// Deepest nesting of arrays and objects in the text, counted outside strings.
bool nesting_within_limit(std::string_view text) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so a quote after a backslash does not end the string
            // and brackets inside strings are not counted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            // Stops at the first level beyond the limit; the rest of the text is not scanned.
            if (++depth > kMaxNesting) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The test for depth keeps the unsigned counter from wrapping on a stray closing
            // bracket. Whether brackets pair up is left to the parser.
            --depth;
        }
    }
    return true;
}

Result<Json> parse_file_json(std::string_view text) {
    // Comes before the parse, so text that is too deep is refused without a tree being built from
    // it.
    if (!nesting_within_limit(text))
        return make_error("recursion limit exceeded: nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    return parse_json_strict(text);
}

// DecodeFailure must not leave this file, where its type is unknown to callers, so it ends here as
// an error text. The readers put their own prefix in front.
template <class T>
Result<T> decode_file_text(std::string_view text) {
    auto parsed = parse_file_json(text);
    if (!parsed) return std::move(parsed).take_error();
    try {
        return decode_value<T>(*parsed, Form::file);
    } catch (const DecodeFailure& failure) {
        return make_error(render(failure));
    }
}

// ---- encoding ------------------------------------------------------------------------

template <class T>
Json encode_value(const T& value);

template <class R>
Json encode_record(const R& record) {
    Json out = Json::object();
    // The comma fold runs left to right, so keys are added in declaration order. Reordering a
    // `fields` tuple therefore changes the stored output as well as the array form that decoding
    // accepts.
    std::apply([&](const auto&... f) { ((out[f.key] = encode_value(record.*(f.member))), ...); }, R::fields);
    return out;
}

template <class T>
Json encode_value(const T& value) {
    if constexpr (is_record<T>::value) {
        return encode_record(value);
    } else if constexpr (is_std_optional<T>::value) {
        // None is written as an explicit null, so the key set of a record does not depend on its
        // values; decoding an optional field turns that null back into none.
        return value ? encode_value(*value) : Json(nullptr);
    } else if constexpr (is_vector<T>::value) {
        Json out = Json::array();
        for (const auto& element : value) out.push_back(encode_value(element));
        return out;
    } else {
        // Numbers, booleans and strings end here. Maps have no branch of their own: no record
        // encoded in this file holds one.
        return Json(value);
    }
}

}  // namespace

// Thin wrappers that give code outside this file the same key matching the decoder uses, without
// exposing the template.
size_t match_manifest_key(std::string_view key) { return match_key<CompiledMapManifest>(key); }
size_t match_map_object_key(std::string_view key) { return match_key<CompiledMapObject>(key); }
size_t match_compile_input_key(std::string_view key) { return match_key<CompileMapInput>(key); }
size_t match_light_source_key(std::string_view key) { return match_key<CompiledLightSource>(key); }
size_t match_warp_destination_key(std::string_view key) { return match_key<CompiledWarpDestination>(key); }

Result<CompiledMapManifest> parse_imap_manifest(std::string_view text) {
    return decode_file_text<CompiledMapManifest>(text);
}

Result<std::vector<CompiledTexture>> parse_imap_texture_table(std::string_view text) {
    return decode_file_text<std::vector<CompiledTexture>>(text);
}

// Uses the argument form, so members are decoded in key order and surplus array elements are a
// length error. Failures come back in the Result, not as exceptions.
Result<CompileMapInput> decode_compile_map_input(const Json& value) {
    try {
        return decode_value<CompileMapInput>(value, Form::argument);
    } catch (const DecodeFailure& failure) {
        return make_error(render(failure));
    }
}

std::vector<std::string> collect_texture_ids(const std::vector<CompiledTexture>& table) {
    std::vector<std::string> ids;
    ids.reserve(table.size());
    for (const auto& entry : table) ids.push_back(entry.id);
    return ids;
}

Json manifest_to_json(const CompiledMapManifest& manifest) { return encode_record(manifest); }

Json texture_table_to_json(const std::vector<CompiledTexture>& table) { return encode_value(table); }

}  // namespace morvask::imap

namespace morvask {

// The codec interface reports failure by throwing, so the error text, path included, is wrapped in
// JsonDecodeError, which callers of the shared decoder already handle.
imap::CompileMapInput JsonCodec<imap::CompileMapInput>::decode(const Json& value) {
    auto decoded = imap::decode_compile_map_input(value);
    if (!decoded) throw JsonDecodeError(decoded.error());
    return std::move(decoded).value();
}

// The answer types have no `fields` tuple, so their keys are written out by hand here and in the
// encoders below; a new member needs a line of its own to appear in the output.
Json JsonCodec<imap::CompiledTextureData>::encode(const imap::CompiledTextureData& texture) {
    Json out = Json::object();
    out["id"] = texture.id;
    out["width"] = texture.width;
    out["height"] = texture.height;
    out["rgba_base64"] = texture.rgba_base64;
    return out;
}

// The manifest goes through the same encoder that the compiler's stored form uses, so both have
// the same keys and nulls.
Json JsonCodec<imap::CompiledMapData>::encode(const imap::CompiledMapData& data) {
    Json out = Json::object();
    out["manifest"] = imap::manifest_to_json(data.manifest);
    Json textures = Json::array();
    for (const auto& texture : data.textures) textures.push_back(json_encode(texture));
    out["textures"] = std::move(textures);
    return out;
}

Json JsonCodec<imap::ImapManifestInfo>::encode(const imap::ImapManifestInfo& info) {
    Json out = Json::object();
    out["manifest"] = imap::manifest_to_json(info.manifest);
    out["texture_ids"] = info.texture_ids;
    out["texture_count"] = info.texture_count;
    return out;
}

Json JsonCodec<imap::ImapExtractResult>::encode(const imap::ImapExtractResult& result) {
    Json out = Json::object();
    out["manifest"] = imap::manifest_to_json(result.manifest);
    Json paths = Json::object();
    // The list of pairs becomes an object keyed by id, so an id that occurs more than once ends up
    // with the path of its last entry.
    for (const auto& [id, path] : result.texture_paths) paths[id] = path;
    out["texture_paths"] = std::move(paths);
    return out;
}

}  // namespace morvask
