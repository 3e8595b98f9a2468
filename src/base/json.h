#pragma once
// Strict JSON: parsing that refuses duplicate keys, and one decoder for every argument
// and record type. Integers come only from integer literals in range, floats from any
// number, optionals from absent or null, records from an object or an array of fields.
// Answers and events use Json (member order kept as written).

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace morvask {

using Json = nlohmann::ordered_json;

// A refusal by the decoder; the text describes the mismatch.
struct JsonDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How deep arrays and objects may nest in parsed text.
inline constexpr size_t kMaxJsonDepth = 256;

// Parses JSON text; a key repeated within one object, or nesting deeper than
// kMaxJsonDepth, is refused.
Result<Json> parse_json_strict(std::string_view text);

// Short description of a JSON value for error texts, e.g. `string "3"` or `number 3.5`.
std::string describe_json(const Json& value);

template <class T, class = void>
struct JsonCodec;  // decode(const Json&) -> T, encode(const T&) -> Json

template <class T>
T json_decode(const Json& value) {
    return JsonCodec<T>::decode(value);
}

template <class T>
Json json_encode(const T& value) {
    return JsonCodec<T>::encode(value);
}

// Decodes without throwing: the refusal becomes an error text.
template <class T>
Result<T> try_json_decode(const Json& value) {
    try {
        return JsonCodec<T>::decode(value);
    } catch (const JsonDecodeError& e) {
        return make_error(e.what());
    }
}

// ---- records -------------------------------------------------------------------------

// One field of a record: its JSON key, the member it fills, and whether a missing key
// keeps the member's default (from a default-constructed record).
template <class R, class M>
struct JsonField {
    const char* key;
    M R::*member;
    bool has_default;
};

template <class R, class M>
constexpr JsonField<R, M> field(const char* key, M R::*member) {
    return {key, member, false};
}
template <class R, class M>
constexpr JsonField<R, M> field_or_default(const char* key, M R::*member) {
    return {key, member, true};
}

// A record opts in by declaring `static constexpr auto json_fields = std::tuple{field(...), ...};`.
// One that also declares `static constexpr const char* kName` is named in decoding texts as
// "struct <kName>" ("struct <kName> with <N> elements" for an array of the wrong length).
template <class T, class = void>
struct is_json_record : std::false_type {};
template <class T>
struct is_json_record<T, std::void_t<decltype(T::json_fields)>> : std::true_type {};

namespace json_detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

[[noreturn]] void throw_mismatch(const Json& value, std::string_view expected);

template <class T>
T decode_integer(const Json& value, std::string_view type_name) {
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    std::string expected = std::string(type_name) + " (an integer from " + std::to_string(lo) + " to " + std::to_string(hi) + ")";
    if (value.is_number_unsigned()) {
        uint64_t v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(hi)) throw_mismatch(value, expected);
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0) throw_mismatch(value, expected);
            if (static_cast<uint64_t>(v) > static_cast<uint64_t>(hi)) throw_mismatch(value, expected);
        } else {
            if (v < static_cast<int64_t>(lo) || v > static_cast<int64_t>(hi)) throw_mismatch(value, expected);
        }
        return static_cast<T>(v);
    }
    throw_mismatch(value, expected);
}

}  // namespace json_detail

template <class R>
struct JsonCodec<R, std::enable_if_t<is_json_record<R>::value>> {
    static R decode(const Json& value) {
        constexpr size_t count = std::tuple_size_v<std::decay_t<decltype(R::json_fields)>>;
        R record{};
        if (value.is_object()) {
            std::apply([&](const auto&... f) { (decode_member(record, value, f), ...); }, R::json_fields);
            return record;
        }
        if (value.is_array()) {
            if (value.size() != count) {
                if constexpr (requires { R::kName; })
                    throw JsonDecodeError("invalid length " + std::to_string(value.size()) + ", expected struct " +
                                          std::string(R::kName) + " with " + std::to_string(count) + " elements");
                throw JsonDecodeError("invalid length " + std::to_string(value.size()) + ", expected a record of " +
                                      std::to_string(count) + " fields");
            }
            size_t index = 0;
            std::apply([&](const auto&... f) { ((record.*(f.member) = decode_field(value[index++], f)), ...); },
                       R::json_fields);
            return record;
        }
        if constexpr (requires { R::kName; }) json_detail::throw_mismatch(value, "struct " + std::string(R::kName));
        json_detail::throw_mismatch(value, "a record (object or array)");
    }

    static Json encode(const R& record) {
        Json out = Json::object();
        std::apply([&](const auto&... f) { ((out[f.key] = json_encode(record.*(f.member))), ...); }, R::json_fields);
        return out;
    }

private:
    template <class M>
    static M decode_field(const Json& value, const JsonField<R, M>&) {
        return json_decode<M>(value);
    }

    template <class M>
    static void decode_member(R& record, const Json& object, const JsonField<R, M>& f) {
        auto it = object.find(f.key);
        if (it == object.end()) {
            if (f.has_default || json_detail::is_optional<M>::value) return;
            throw JsonDecodeError(std::string("missing field `") + f.key + "`");
        }
        record.*(f.member) = json_decode<M>(*it);
    }
};

// ---- scalar and container codecs -----------------------------------------------------

template <>
struct JsonCodec<std::string> {
    static std::string decode(const Json& value) {
        if (!value.is_string()) json_detail::throw_mismatch(value, "a string");
        return value.get<std::string>();
    }
    static Json encode(const std::string& value) { return value; }
};

template <>
struct JsonCodec<bool> {
    static bool decode(const Json& value) {
        if (!value.is_boolean()) json_detail::throw_mismatch(value, "a boolean");
        return value.get<bool>();
    }
    static Json encode(bool value) { return value; }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T decode(const Json& value) { return json_detail::decode_integer<T>(value, type_name()); }
    static Json encode(T value) { return value; }
    static std::string type_name() {
        return std::string(std::is_signed_v<T> ? "i" : "u") + std::to_string(8 * sizeof(T));
    }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T decode(const Json& value) {
        if (!value.is_number()) json_detail::throw_mismatch(value, sizeof(T) == 4 ? "f32 (a number)" : "f64 (a number)");
        return static_cast<T>(value.get<double>());
    }
    static Json encode(T value) { return static_cast<double>(value); }
};

template <class T>
struct JsonCodec<std::optional<T>> {
    static std::optional<T> decode(const Json& value) {
        if (value.is_null()) return std::nullopt;
        return json_decode<T>(value);
    }
    static Json encode(const std::optional<T>& value) { return value ? json_encode(*value) : Json(nullptr); }
};

template <class T>
struct JsonCodec<std::vector<T>> {
    static std::vector<T> decode(const Json& value) {
        if (!value.is_array()) json_detail::throw_mismatch(value, "a sequence");
        std::vector<T> out;
        out.reserve(value.size());
        for (const auto& element : value) out.push_back(json_decode<T>(element));
        return out;
    }
    static Json encode(const std::vector<T>& values) {
        Json out = Json::array();
        for (const auto& v : values) out.push_back(json_encode(v));
        return out;
    }
};

template <class A, class B>
struct JsonCodec<std::pair<A, B>> {
    static std::pair<A, B> decode(const Json& value) {
        if (!value.is_array()) json_detail::throw_mismatch(value, "a pair (array of 2)");
        if (value.size() != 2)
            throw JsonDecodeError("invalid length " + std::to_string(value.size()) + ", expected a pair (array of 2)");
        return {json_decode<A>(value[0]), json_decode<B>(value[1])};
    }
    static Json encode(const std::pair<A, B>& value) { return Json::array({json_encode(value.first), json_encode(value.second)}); }
};

template <>
struct JsonCodec<std::map<std::string, std::string>> {
    static std::map<std::string, std::string> decode(const Json& value) {
        if (!value.is_object()) json_detail::throw_mismatch(value, "a map");
        std::map<std::string, std::string> out;
        for (auto it = value.begin(); it != value.end(); ++it) out.emplace(it.key(), json_decode<std::string>(it.value()));
        return out;
    }
    static Json encode(const std::map<std::string, std::string>& value) {
        Json out = Json::object();
        for (const auto& [k, v] : value) out[k] = v;
        return out;
    }
};

// Any JSON value, passed through as is.
template <>
struct JsonCodec<Json> {
    static Json decode(const Json& value) { return value; }
    static Json encode(const Json& value) { return value; }
};

}  // namespace morvask
