/*
 * Forwards events, window queries and the data folder lookup to the shared core, answering false
 * or an error when the handle is empty or that part is unset.
 */
#include "shell/app_handle.h"

namespace morvask::shell {

bool AppHandle::emit_to(std::string_view label, std::string_view event, const Json& payload) const {
    if (!core_ || !core_->events) return false;
    std::string text;
    try {
        // dump throws on a string that is not valid UTF-8; that counts as not delivered.
        text = payload.dump();
    } catch (const Json::exception&) {
        return false;
    }
    return core_->events->emit(label, event, text);
}

Result<std::filesystem::path> AppHandle::app_data_dir() const {
    if (!core_ || !core_->app_data_dir) return make_error("unknown path");
    return core_->app_data_dir();
}

bool AppHandle::window_exists(std::string_view label) const {
    return core_ && core_->events && core_->events->window_exists(label);
}

}  // namespace morvask::shell
