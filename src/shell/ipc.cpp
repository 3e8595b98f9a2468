#include "shell/ipc.h"

#include "base/json.h"

namespace morvask::shell {

void Responder::reject(const std::string& error_text) {
    // error_replace keeps a text with broken UTF-8 answerable.
    reject_json(Json(error_text).dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace morvask::shell
