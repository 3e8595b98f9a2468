#pragma once
// What travels between the front end and the dispatcher: a request's body and the one
// answer it gets.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "base/byte_io.h"

namespace morvask::shell {

// A request body: JSON text exactly as the front end sent it, or raw bytes.
struct RequestBody {
    std::variant<std::string, Bytes> content;

    static RequestBody json(std::string text) { return {std::move(text)}; }
    static RequestBody raw(Bytes bytes) { return {std::move(bytes)}; }
    bool is_raw() const { return content.index() == 1; }
    const std::string& json_text() const { return std::get<0>(content); }
    const Bytes& raw_bytes() const { return std::get<1>(content); }
};

enum class AnswerKind { json, bytes, error };

// A success carries JSON text or bytes; an error carries a JSON value (for the
// application's commands a JSON string holding the error text).
struct Answer {
    AnswerKind kind = AnswerKind::json;
    std::string json;
    Bytes bytes;
};

// Carries exactly one answer back to the calling web view; later answers are dropped.
class Responder {
public:
    using Sink = std::function<void(Answer)>;

    explicit Responder(Sink sink) : sink_(std::move(sink)) {}
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder() {
        if (!answered_) reject("command ended without an answer");
    }

    void resolve_json(std::string json_text) { send({AnswerKind::json, std::move(json_text), {}}); }
    void resolve_bytes(Bytes bytes) { send({AnswerKind::bytes, {}, std::move(bytes)}); }
    void reject(const std::string& error_text);
    void reject_json(std::string json_value) { send({AnswerKind::error, std::move(json_value), {}}); }
    bool answered() const { return answered_; }

private:
    void send(Answer answer) {
        if (answered_.exchange(true)) return;
        if (sink_) sink_(std::move(answer));
    }

    Sink sink_;
    std::atomic<bool> answered_{false};
};

}  // namespace morvask::shell
