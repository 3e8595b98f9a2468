#pragma once
// The application handle that commands, hooks and threads hold: event emission to every
// window or to one window, managed state by type, the application data folder and the
// async runtime. Cheap to copy; every copy reaches the same application.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "base/json.h"
#include "base/result.h"
#include "shell/async_runtime.h"

namespace morvask::shell {

// Where events go; a backend (native or loopback) or a test provides it.
class EventSink {
public:
    virtual ~EventSink() = default;
    // Delivers `payload_json` under `event` to every window (empty label) or to the window
    // `label`. False when it could not be delivered (the backend is gone).
    virtual bool emit(std::string_view label, std::string_view event, const std::string& payload_json) = 0;
    virtual bool window_exists(std::string_view label) = 0;
};

// Values kept by type for the whole process (the game client, the UDP bridge...).
class ManagedStates {
public:
    template <class T>
    void manage(std::shared_ptr<T> value) {
        std::lock_guard guard(mutex_);
        states_[typeid(T)] = std::move(value);
    }
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard guard(mutex_);
        auto it = states_.find(typeid(T));
        return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

struct AppCore {
    ManagedStates states;
    std::shared_ptr<EventSink> events;
    std::shared_ptr<AsyncRuntime> runtime;
    std::function<Result<std::filesystem::path>()> app_data_dir;
};

class AppHandle {
public:
    AppHandle() = default;
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    bool emit(std::string_view event, const Json& payload) const { return emit_to({}, event, payload); }
    bool emit_to(std::string_view label, std::string_view event, const Json& payload) const;

    template <class T>
    std::shared_ptr<T> state() const {
        return core_->states.get<T>();
    }
    template <class T>
    void manage(std::shared_ptr<T> value) const {
        core_->states.manage<T>(std::move(value));
    }

    // The per-user application data folder; "unknown path" when it cannot be found.
    Result<std::filesystem::path> app_data_dir() const;
    AsyncRuntime& runtime() const { return *core_->runtime; }
    bool window_exists(std::string_view label) const;
    AppCore& core() const { return *core_; }

private:
    std::shared_ptr<AppCore> core_;
};

// The window whose web view made a call.
struct WindowRef {
    std::string label;
    AppHandle app;

    // Emits to every window, as long as this window still exists.
    bool emit(std::string_view event, const Json& payload) const {
        return app.window_exists(label) && app.emit(event, payload);
    }
};

}  // namespace morvask::shell
