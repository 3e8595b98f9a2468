#pragma once
// How a command is declared: its name, whether it runs at once or as a task, its
// parameters (keyed arguments, injected state, handles, the raw body) and its body.
// Parameters are decoded in order before the body runs; the first failure answers.
//
//   sync_command("debug_log", [](std::string msg) { log_plain(msg); }, arg<std::string>("msg"));

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/json.h"
#include "base/result.h"
#include "shell/app_handle.h"
#include "shell/ipc.h"

namespace morvask::shell {

// Raw bytes answered as a byte buffer instead of JSON.
struct RawBytes {
    AnswerBytes bytes;
};

// Everything a request carries apart from its responder.
struct CallContext {
    CallContext(std::string name_, RequestBody body_, WindowRef window_)
        : name(std::move(name_)), body(std::move(body_)), window(std::move(window_)) {}

    std::string name;
    RequestBody body;
    WindowRef window;

    // The body parsed as JSON, once; a body that does not parse gives its parser text.
    const Result<Json>& json();

private:
    std::optional<Result<Json>> parsed_;
};

// ---- parameter kinds -----------------------------------------------------------------

template <class T>
struct KeyParam {
    std::string_view key;
    using value_type = T;
};
template <class T>
constexpr KeyParam<T> arg(std::string_view key) {
    return {key};
}

template <class S>
struct StateParam {
    std::string_view key;
    using value_type = std::reference_wrapper<S>;
};
template <class S>
constexpr StateParam<S> state(std::string_view key = "state") {
    return {key};
}

struct AppParam {
    std::string_view key;
    using value_type = AppHandle;
};
constexpr AppParam app(std::string_view key = "app") { return {key}; }

struct WindowParam {
    using value_type = WindowRef;
};
constexpr WindowParam calling_window() { return {}; }

struct RawBodyParam {
    using value_type = std::reference_wrapper<const RequestBody>;
};
constexpr RawBodyParam raw_body() { return {}; }

namespace command_detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

std::string invalid_args(const CallContext& ctx, std::string_view key, const std::string& error);

template <class T>
std::optional<T> decode(CallContext& ctx, const KeyParam<T>& param, std::string& error) {
    const std::string key(param.key);
    if (ctx.body.is_raw()) {
        error = invalid_args(ctx, key,
                             "command " + ctx.name + " expected a value for key " + key +
                                 " but the IPC call used a bytes payload");
        return std::nullopt;
    }
    const Result<Json>& body = ctx.json();
    if (!body) {
        error = invalid_args(ctx, key, body.error());
        return std::nullopt;
    }
    const Json* member = nullptr;
    if (body->is_object()) {
        auto it = body->find(key);
        if (it != body->end()) member = &*it;
    }
    // One result object filled in place: returning nested optionals by value trips a false
    // "maybe uninitialized" warning in GCC 12.
    std::optional<T> decoded;
    if (!member) {
        if constexpr (is_optional<T>::value) {
            decoded.emplace();
        } else {
            error = invalid_args(ctx, key, "command " + ctx.name + " missing required key " + key);
        }
        return decoded;
    }
    try {
        decoded.emplace(json_decode<T>(*member));
    } catch (const JsonDecodeError& e) {
        error = invalid_args(ctx, key, e.what());
    }
    return decoded;
}

template <class S>
std::optional<std::reference_wrapper<S>> decode(CallContext& ctx, const StateParam<S>& param, std::string& error) {
    std::shared_ptr<S> value = ctx.window.app.state<S>();
    if (!value) {
        error = "state not managed for field `" + std::string(param.key) + "` on command `" + ctx.name + "`";
        return std::nullopt;
    }
    return std::ref(*value);  // managed states live for the whole process
}

inline std::optional<AppHandle> decode(CallContext& ctx, const AppParam&, std::string&) { return ctx.window.app; }
inline std::optional<WindowRef> decode(CallContext& ctx, const WindowParam&, std::string&) { return ctx.window; }
inline std::optional<std::reference_wrapper<const RequestBody>> decode(CallContext& ctx, const RawBodyParam&,
                                                                       std::string&) {
    return std::cref(ctx.body);
}

// ---- answers -------------------------------------------------------------------------

template <class T>
struct is_result : std::false_type {};
template <class T>
struct is_result<Result<T>> : std::true_type {};

void answer_json(Responder& responder, const Json& value);

template <class T>
void answer_value(Responder& responder, T&& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, RawBytes>) {
        responder.resolve_bytes(std::move(value.bytes));
    } else if constexpr (is_result<V>::value) {
        if (!value) return responder.reject(value.error());
        if constexpr (std::is_same_v<V, Result<void>>) {
            responder.resolve_json("null");
        } else {
            answer_value(responder, std::move(value).value());
        }
    } else if constexpr (std::is_same_v<V, Json>) {
        answer_json(responder, value);
    } else {
        answer_json(responder, json_encode(value));
    }
}

template <class Body, class Tuple>
void run_body(Responder& responder, Body& body, Tuple& slots) {
    try {
        auto call = [&] { return std::apply([&](auto&... slot) { return body(std::move(*slot)...); }, slots); };
        using R = decltype(call());
        if constexpr (std::is_void_v<R>) {
            call();
            responder.resolve_json("null");
        } else {
            answer_value(responder, call());
        }
    } catch (const std::exception& e) {
        responder.reject(e.what());
    } catch (...) {
        responder.reject("command failed");
    }
}

template <class Body, class... Params>
void decode_and_run(CallContext& ctx, Responder& responder, Body& body, const std::tuple<Params...>& params) {
    std::tuple<std::optional<typename Params::value_type>...> slots;
    std::string error;
    bool decoded = [&]<size_t... I>(std::index_sequence<I...>) {
        return ((std::get<I>(slots) = decode(ctx, std::get<I>(params), error), std::get<I>(slots).has_value()) && ...);
    }(std::index_sequence_for<Params...>{});
    if (!decoded) return responder.reject(error);
    run_body(responder, body, slots);
}

}  // namespace command_detail

enum class CommandMode { sync, async };

struct CommandEntry {
    std::string name;
    CommandMode mode = CommandMode::sync;
    std::function<void(CallContext&, Responder&)> run;  // decode, call the body, answer
    // Runs on the event-loop thread (it drives windows); every other command is delivered
    // on a thread of the delivery pool.
    bool on_event_loop = false;
};

// The same command, run on the event-loop thread.
inline CommandEntry on_event_loop(CommandEntry entry) {
    entry.on_event_loop = true;
    return entry;
}

template <class Body, class... Params>
CommandEntry make_command(std::string name, CommandMode mode, Body body, Params... params) {
    return CommandEntry{std::move(name), mode,
                        [body = std::move(body), params = std::tuple<Params...>(params...)](
                            CallContext& ctx, Responder& responder) mutable {
                            command_detail::decode_and_run(ctx, responder, body, params);
                        }};
}

template <class Body, class... Params>
CommandEntry sync_command(std::string name, Body body, Params... params) {
    return make_command(std::move(name), CommandMode::sync, std::move(body), params...);
}

template <class Body, class... Params>
CommandEntry async_command(std::string name, Body body, Params... params) {
    return make_command(std::move(name), CommandMode::async, std::move(body), params...);
}

}  // namespace morvask::shell
