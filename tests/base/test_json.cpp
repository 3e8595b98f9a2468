/*
 * Checks strict JSON parsing, the decoding of parsed values into C++ types, and the encoding of a
 * record back to text. Decode cases go through `parse`, which records a failure when the literal
 * itself is refused, so a false from `accepts` points at the target type and not at bad syntax.
 * Parser cases call `parse_json_strict` directly, because there a refusal is often the expected
 * result. `Sample` is the record type that both the decoding and the encoding tests use.
 */
#include <gtest/gtest.h>

#include "base/json.h"

using namespace morvask;

namespace {

// Mixes the kinds of field the decoder tells apart: required ones, one that keeps its initializer
// when the key is absent, and an optional one. The order of `json_fields` also sets the meaning of
// a positional array and the order of encoded keys, so moving an entry changes the expected
// results below.
struct Sample {
    uint32_t width = 0;
    std::string name;
    bool flag = true;
    std::optional<int32_t> depth;
    static constexpr auto json_fields = std::tuple{field("width", &Sample::width), field("name", &Sample::name),
                                                   field_or_default("flag", &Sample::flag),
                                                   field("depth", &Sample::depth)};
};

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a refusal the
// test goes on with a default `Json`.
Json parse(const std::string& text) {
    auto parsed = parse_json_strict(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : Json();
}

template <class T>
bool accepts(const std::string& text) {
    return try_json_decode<T>(parse(text)).ok();
}

}  // namespace

// A literal counts as an integer by how it is written, not by its value: 3.0 and 3e0 equal 3 but
// no integer type takes them. Other rows step over a limit: 255 fits uint8_t and 256 does not, and
// 18446744073709551616 is one more than uint64_t can hold.
TEST(JsonDecode, IntegerTypesTakeOnlyIntegerLiteralsInRange) {
    struct Case { std::string text; bool u8, u32, i16, i32, u64; };
    const Case cases[] = {
        {"0", true, true, true, true, true},
        {"255", true, true, true, true, true},
        {"256", false, true, true, true, true},
        {"-1", false, false, true, true, false},
        {"3.0", false, false, false, false, false},
        {"3.5", false, false, false, false, false},
        {"3e0", false, false, false, false, false},
        {"\"3\"", false, false, false, false, false},
        {"true", false, false, false, false, false},
        {"null", false, false, false, false, false},
        {"32768", false, true, false, true, true},
        {"-32768", false, false, true, true, false},
        {"4294967295", false, true, false, false, true},
        {"4294967296", false, false, false, false, true},
        {"-2147483649", false, false, false, false, false},
        {"18446744073709551615", false, false, false, false, true},
        {"18446744073709551616", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accepts<uint8_t>(c.text), c.u8) << "u8 " << c.text;
        EXPECT_EQ(accepts<uint32_t>(c.text), c.u32) << "u32 " << c.text;
        EXPECT_EQ(accepts<int16_t>(c.text), c.i16) << "i16 " << c.text;
        EXPECT_EQ(accepts<int32_t>(c.text), c.i32) << "i32 " << c.text;
        EXPECT_EQ(accepts<uint64_t>(c.text), c.u64) << "u64 " << c.text;
    }
}

TEST(JsonDecode, FloatsTakeAnyNumberAndBoolsOnlyBooleans) {
    // 2 and -0.5 are exact in binary floating point, so plain equality is enough here.
    EXPECT_EQ(json_decode<double>(parse("2")), 2.0);
    EXPECT_EQ(json_decode<float>(parse("-0.5")), -0.5f);
    EXPECT_FALSE(accepts<double>("\"2\""));
    EXPECT_FALSE(accepts<float>("null"));
    EXPECT_TRUE(accepts<bool>("false"));
    EXPECT_FALSE(accepts<bool>("\"true\""));
    EXPECT_FALSE(accepts<bool>("1"));
    EXPECT_FALSE(accepts<std::string>("null"));
}

TEST(JsonDecode, ContainersDecodeWholeOrNotAtAll) {
    EXPECT_EQ(json_decode<std::vector<uint8_t>>(parse("[]")).size(), 0u);
    // 300 does not fit uint8_t, and that one element fails the whole array; the valid 1 before it
    // is not handed back alone.
    EXPECT_FALSE(accepts<std::vector<uint8_t>>("[1, 300]"));
    EXPECT_FALSE(accepts<std::vector<uint8_t>>("{}"));
    auto pair = json_decode<std::pair<std::string, uint16_t>>(parse(R"(["a", 7])"));
    EXPECT_EQ(pair.first, "a");
    EXPECT_EQ(pair.second, 7);
    // The extra parentheses stop the preprocessor from taking the comma between the template
    // arguments as a macro argument separator.
    EXPECT_FALSE((accepts<std::pair<uint8_t, uint8_t>>("[1,2,3]")));
    EXPECT_FALSE((accepts<std::pair<uint8_t, uint8_t>>("[1]")));
    using TextMap = std::map<std::string, std::string>;
    EXPECT_EQ(json_decode<TextMap>(parse(R"({"a":"1"})")).at("a"), "1");
    EXPECT_FALSE(accepts<TextMap>(R"({"a":1})"));
    EXPECT_FALSE(json_decode<std::optional<uint8_t>>(parse("null")).has_value());
    EXPECT_EQ(json_decode<std::optional<uint8_t>>(parse("4")), 4);
    // An optional is empty only for null. A value of the wrong range, here -4 for uint8_t, is an
    // error and does not turn into an empty optional.
    EXPECT_FALSE(accepts<std::optional<uint8_t>>("-4"));
}

TEST(JsonDecode, RecordsFromObjectsOrArrays) {
    // The keys are not in field order and `extra` matches no field, so fields are found by name
    // and unknown keys are ignored.
    Sample s = json_decode<Sample>(parse(R"({"name":"x","width":3,"extra":[1,2]})"));
    EXPECT_EQ(s.width, 3u);
    EXPECT_EQ(s.name, "x");
    EXPECT_TRUE(s.flag);                  // default kept
    EXPECT_FALSE(s.depth.has_value());    // absent optional

    // In an array the position picks the field: 4 goes to width, "y" to name, false to flag and -2
    // to depth.
    Sample a = json_decode<Sample>(parse(R"([4, "y", false, -2])"));
    EXPECT_EQ(a.width, 4u);
    EXPECT_EQ(a.name, "y");
    EXPECT_FALSE(a.flag);
    EXPECT_EQ(a.depth, -2);

    auto missing = try_json_decode<Sample>(parse(R"({"width":1})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "missing field `name`");
    // Three elements for four fields are refused, although `depth`, the one left out, may be
    // absent from an object.
    EXPECT_FALSE(try_json_decode<Sample>(parse(R"([4, "y", false])")));
    EXPECT_FALSE(try_json_decode<Sample>(parse(R"({"width":1.5,"name":"a"})")));
    EXPECT_FALSE(try_json_decode<Sample>(parse("\"text\"")));
}

TEST(JsonEncode, RecordsKeepFieldOrder) {
    Sample s{7, "n", false, std::nullopt};
    // An empty optional is written as null; its key is not dropped.
    EXPECT_EQ(json_encode(s).dump(), R"({"width":7,"name":"n","flag":false,"depth":null})");
}

TEST(JsonParse, RefusesDuplicateKeysAtAnyDepth) {
    EXPECT_FALSE(parse_json_strict(R"({"a":1,"a":2})"));
    EXPECT_FALSE(parse_json_strict(R"({"x":{"b":1,"b":1}})"));
    EXPECT_FALSE(parse_json_strict(R"([{"c":1,"c":1}])"));
    // The same key may appear in a parent and its child, or in two siblings; it is a duplicate
    // only within one object.
    EXPECT_TRUE(parse_json_strict(R"({"a":{"a":1},"b":{"a":2}})"));
    EXPECT_FALSE(parse_json_strict("{"));
    EXPECT_FALSE(parse_json_strict(""));
}

TEST(JsonParse, RefusesNestingBeyondTheLimit) {
    // Closes every level it opens, so the text is valid JSON and depth alone can cause a refusal.
    // Two levels give [[1]] or {"a":{"a":1}}.
    auto nested = [](size_t levels, bool objects) {
        std::string text;
        for (size_t i = 0; i < levels; ++i) text += objects ? "{\"a\":" : "[";
        text += "1";
        for (size_t i = 0; i < levels; ++i) text += objects ? "}" : "]";
        return text;
    };
    for (bool objects : {false, true}) {
        EXPECT_TRUE(parse_json_strict(nested(kMaxJsonDepth, objects))) << objects;
        // One level past the limit must fail where the limit itself passes. The expected message
        // has 256 written out and is not built from `kMaxJsonDepth`.
        Result<Json> deep = parse_json_strict(nested(kMaxJsonDepth + 1, objects));
        ASSERT_FALSE(deep) << objects;
        EXPECT_EQ(deep.error(), "JSON nested deeper than 256 levels");
    }
    // A large body of nothing but openings is refused as soon as it passes the limit.
    Result<Json> flood = parse_json_strict(std::string(10 << 20, '['));
    // 10 << 20 is 10,485,760 brackets, none of them closed. Getting the depth error, and not one
    // about an unexpected end, shows that the limit is applied before the text runs out.
    ASSERT_FALSE(flood);
    EXPECT_EQ(flood.error(), "JSON nested deeper than 256 levels");
}
