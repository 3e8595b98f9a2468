#pragma once
// What travels between the front end and the dispatcher: a request's body and the one
// answer it gets.

#include <algorithm>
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

// An answer's raw bytes: a byte vector, or a buffer that the command sized without
// clearing it first because it writes every byte (large render batches). Copies share
// the buffer; nobody writes to it once it is an answer.
class AnswerBytes {
public:
    AnswerBytes() = default;
    AnswerBytes(Bytes bytes) : vector_(std::move(bytes)) {}
    AnswerBytes(std::unique_ptr<uint8_t[]> buffer, size_t size) : buffer_(std::move(buffer)), buffer_size_(size) {}

    const uint8_t* data() const { return buffer_ ? buffer_.get() : vector_.data(); }
    size_t size() const { return buffer_ ? buffer_size_ : vector_.size(); }
    bool empty() const { return size() == 0; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size(); }
    friend bool operator==(const AnswerBytes& a, const Bytes& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

private:
    Bytes vector_;
    std::shared_ptr<const uint8_t[]> buffer_;
    size_t buffer_size_ = 0;
};

// A success carries JSON text or bytes; an error carries a JSON value (for the
// application's commands a JSON string holding the error text).
struct Answer {
    AnswerKind kind = AnswerKind::json;
    std::string json;
    AnswerBytes bytes;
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
    void resolve_bytes(AnswerBytes bytes) { send({AnswerKind::bytes, {}, std::move(bytes)}); }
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
