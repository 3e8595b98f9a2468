/*
 * Parses a call's JSON body on first use, words argument errors, and turns a command's Json answer
 * into text for its Responder, rejecting the call when serialising fails.
 */
#include "shell/command.h"

namespace morvask::shell {

const Result<Json>& CallContext::json() {
    // A parse error is kept as well, so later calls return it without parsing again.
    if (!parsed_) parsed_.emplace(parse_json_strict(body.json_text()));
    return *parsed_;
}

namespace command_detail {

std::string invalid_args(const CallContext& ctx, std::string_view key, const std::string& error) {
    return "invalid args `" + std::string(key) + "` for command `" + ctx.name + "`: " + error;
}

void answer_json(Responder& responder, const Json& value) {
    std::string text;
    try {
        text = value.dump();
    } catch (const Json::exception& e) {
        return responder.reject(e.what());
    }
    responder.resolve_json(std::move(text));
}

}  // namespace command_detail
}  // namespace morvask::shell
