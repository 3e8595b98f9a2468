/*
 * Turns JSON text into a value or an error text, and describes values briefly for mismatch
 * messages. While the parser runs, a callback follows the nesting and the keys of each open
 * object, since the finished value no longer shows a repeated key. Parser errors, excessive depth
 * and lack of memory become error results, whereas throw_mismatch throws for the decoders.
 */
#include "base/json.h"

#include <set>

namespace morvask {

namespace json_detail {

void throw_mismatch(const Json& value, std::string_view expected) {
    throw JsonDecodeError("invalid type: " + describe_json(value) + ", expected " + std::string(expected));
}

}  // namespace json_detail

std::string describe_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::string: {
            std::string text = value.dump();
            // The limit counts bytes of the dumped form, quotes and escapes included: 100 plain
            // letters dump to 102 bytes and are cut to 60 plus the 4-byte ending.
            if (text.size() > 64) text = text.substr(0, 60) + "...\"";
            return "string " + text;
        }
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::object: return "map";
        case Json::value_t::array: return "sequence";
        default: return "value";
    }
}

namespace {

struct TooDeep {};

}  // namespace

Result<Json> parse_json_strict(std::string_view text) {
    // One key set per open object; a key seen twice in the same object is refused.
    std::vector<std::set<std::string>> open_objects;
    std::string duplicate;
    // The outermost bracket is reported with depth 0, so 256 nested levels pass and the 257th,
    // arriving at depth 256, is refused.
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        // Stops at once: a body of nothing but "[" would otherwise cost time and memory
        // in proportion to its size.
        if (depth >= static_cast<int>(kMaxJsonDepth) &&
            (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start))
            throw TooDeep{};
        switch (event) {
            case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
            case Json::parse_event_t::object_end: open_objects.pop_back(); break;
            case Json::parse_event_t::key:
                // insert gives false for a key already in this object's set; the first such name
                // is kept and parsing goes on.
                if (!open_objects.back().insert(parsed.get<std::string>()).second && duplicate.empty())
                    duplicate = parsed.get<std::string>();
                break;
            default: break;
        }
        return true;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), callback);
        if (!duplicate.empty()) return make_error("duplicate field `" + duplicate + "`");
        return value;
    } catch (const TooDeep&) {
        return make_error("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    } catch (const Json::exception& e) {
        // A repeat seen before the syntax error takes precedence: {"a":1,"a":2 without its closing
        // brace gives duplicate field `a`.
        if (!duplicate.empty()) return make_error("duplicate field `" + duplicate + "`");
        return make_error(e.what());
    } catch (const std::bad_alloc&) {
        return make_error("not enough memory to read the JSON text");
    }
}

}  // namespace morvask
