/*
 * Checks a text against the JSON grammar without building a document, and returns the first fault
 * with its line and column, or nothing when the text is well formed. run() alternates between
 * value(), which reads a scalar or opens a container, and after_member(), which handles the comma
 * or closing bracket that follows. The two share the position, the stack of open brackets and
 * pending_value_, which tells run() which of them comes next. Each reading method returns false
 * once it has stored an error, and its callers pass that straight up.
 */
#include "tools/zpk_convert/json_syntax.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace morvask::tools::zpk_convert {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass over the text with an explicit stack, so deep nesting cannot exhaust the
// program's own stack.
class SyntaxCheck {
public:
    // Keeps only a view, so the text must outlive the check.
    explicit SyntaxCheck(std::string_view text) : text_(text) {}

    // For "[1]" value() opens the list and asks for a value, the next value() reads 1, and
    // after_member() takes the "]". The stack is then empty and only whitespace may follow.
    std::optional<JsonSyntaxError> run() {
        bool want_value = true;
        for (;;) {
            if (want_value) {
                if (!value()) return error_;
                want_value = pending_value_;
                continue;
            }
            if (open_.empty()) {
                skip_whitespace();
                if (!at_end()) fail_at(pos_, "trailing characters");
                // Still empty here unless the line above has just stored a fault.
                return error_;
            }
            if (!after_member()) return error_;
            want_value = pending_value_;
        }
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Needs a position before the end; callers test at_end() first.
    char peek() const { return text_[pos_]; }

    void skip_whitespace() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    bool fail_at(size_t pos, const char* description) {
        size_t line_start = 0;
        uint64_t line = 1;
        for (size_t i = 0; i < pos && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        error_ = JsonSyntaxError{description, line, pos - line_start + 1};
        return false;
    }

    bool fail_at_end(const char* description) {
        fail_at(text_.size(), description);
        // For "[1," the end is offset 3, which fail_at calls column 4; this makes it 3. After a
        // final line feed the column becomes 0.
        error_->column -= 1;  // the last byte read, not one past it
        return false;
    }

    // Reads the start of a value; a container that opens stays open for after_member().
    // Sets pending_value_ when a value must follow next (inside a fresh container).
    bool value() {
        pending_value_ = false;
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing a value");
        const char c = peek();
        if (c == '{' || c == '[') {
            // Tested before the push, so exactly kMaxJsonDepth containers may be open at once.
            if (open_.size() >= kMaxJsonDepth) return fail_at(pos_, "recursion limit exceeded");
            open_.push_back(c);
            ++pos_;
            skip_whitespace();
            if (at_end()) return fail_at_end(c == '{' ? "EOF while parsing an object" : "EOF while parsing a list");
            // An empty container has to be closed here, since after this point a value is
            // required. pending_value_ stays false, so run() treats it as a finished value.
            if (peek() == (c == '{' ? '}' : ']')) {
                ++pos_;
                open_.pop_back();
                return true;
            }
            // The key and colon are consumed now, which leaves value() the same task in objects
            // and lists.
            if (c == '{' && !key_and_colon()) return false;
            pending_value_ = true;
            return true;
        }
        if (c == '"') return string();
        if (c == '-' || is_digit(c)) return number();
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        return fail_at(pos_, "expected value");
    }

    // After a value inside the innermost open container: a comma and the next member, or
    // the container's end.
    bool after_member() {
        pending_value_ = false;
        // run() calls this only while a container is open, so back() has an element.
        const bool object = open_.back() == '{';
        const char* eof_text = object ? "EOF while parsing an object" : "EOF while parsing a list";
        const char close = object ? '}' : ']';
        skip_whitespace();
        if (at_end()) return fail_at_end(eof_text);
        if (peek() == close) {
            ++pos_;
            open_.pop_back();
            return true;
        }
        if (peek() != ',') return fail_at(pos_, object ? "expected `,` or `}`" : "expected `,` or `]`");
        ++pos_;
        skip_whitespace();
        if (at_end()) return fail_at_end(eof_text);
        // A closing bracket is valid before a comma but not after one: "[1]" passes and "[1,]"
        // fails here.
        if (peek() == close) return fail_at(pos_, "trailing comma");
        if (object && !key_and_colon()) return false;
        pending_value_ = true;
        return true;
    }

    bool key_and_colon() {
        // Both callers have skipped whitespace and ruled out the end, so peek() is valid.
        if (peek() != '"') return fail_at(pos_, "key must be a string");
        if (!string()) return false;
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() != ':') return fail_at(pos_, "expected `:`");
        ++pos_;
        return true;
    }

    // Reads just the word's own letters. In "truex" the "x" is left over and is refused by
    // whichever step comes next.
    bool literal(std::string_view word) {
        for (char expected : word) {
            if (at_end()) return fail_at_end("EOF while parsing a value");
            if (peek() != expected) return fail_at(pos_, "expected ident");
            ++pos_;
        }
        return true;
    }

    // Requires at least one digit, which is what refuses "1." and "1e+".
    bool digits() {
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (!is_digit(peek())) return fail_at(pos_, "invalid number");
        while (!at_end() && is_digit(peek())) ++pos_;
        return true;
    }

    bool number() {
        const size_t start = pos_;
        if (peek() == '-') ++pos_;
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (peek() == '0') {
            ++pos_;
            // A leading zero must stand alone before the fraction or exponent: "0.5" passes and
            // "01" fails.
            if (!at_end() && is_digit(peek())) return fail_at(pos_, "invalid number");
        } else if (!digits()) {
            return false;
        }
        if (!at_end() && peek() == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!digits()) return false;
        }
        // The library keeps what does not fit 64-bit integers as a double, which must be finite.
        const std::string token(text_.substr(start, pos_ - start));
        // A number such as 1e400 turns into infinity and is refused; one too small for a double
        // ends near or at zero and passes.
        if (!std::isfinite(std::strtod(token.c_str(), nullptr))) return fail_at(pos_ - 1, "number out of range");
        return true;
    }

    // Four hex digits of a \u escape; the position is on the first.
    bool hex4(uint32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail_at_end("EOF while parsing a string");
            const int digit = hex_value(peek());
            if (digit < 0) return fail_at(pos_, "invalid escape");
            // Each digit shifts the earlier ones up by four bits, so "00e9" gives 0xE9.
            unit = unit * 16 + static_cast<uint32_t>(digit);
            ++pos_;
        }
        return true;
    }

    bool escape() {
        if (at_end()) return fail_at_end("EOF while parsing a string");
        const char c = peek();
        if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
            ++pos_;
            return true;
        }
        if (c != 'u') return fail_at(pos_, "invalid escape");
        ++pos_;
        uint32_t unit = 0;
        if (!hex4(unit)) return false;
        // A trailing surrogate cannot come first. hex4 has moved past the digits, so the fault is
        // placed on the last of them.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(pos_ - 1, "invalid unicode code point");
        // Everything outside the surrogate range is complete with a single escape.
        if (unit < 0xD800 || unit > 0xDBFF) return true;
        // A leading surrogate needs its trailing half right after it.
        for (char expected : {'\\', 'u'}) {
            if (at_end()) return fail_at_end("EOF while parsing a string");
            if (peek() != expected) return fail_at(pos_, "lone leading surrogate in hex escape");
            ++pos_;
        }
        if (!hex4(unit)) return false;
        if (unit < 0xDC00 || unit > 0xDFFF) return fail_at(pos_ - 1, "invalid unicode code point");
        return true;
    }

    bool string() {
        ++pos_;  // the opening quote
        for (;;) {
            if (at_end()) return fail_at_end("EOF while parsing a string");
            // Where char is signed, bytes of 0x80 and above would be negative and would be taken
            // for control characters below.
            const unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\') {
                ++pos_;
                if (!escape()) return false;
                continue;
            }
            if (c < 0x20) return fail_at(pos_, "control character (\\u0000-\\u001F) found while parsing a string");
            ++pos_;
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    // The opening brackets of the containers not yet closed, innermost last.
    std::vector<char> open_;
    // Set by value() and after_member() on each call, and read by run() right afterwards.
    bool pending_value_ = false;
    std::optional<JsonSyntaxError> error_;
};

}  // namespace

std::optional<JsonSyntaxError> find_json_syntax_error(std::string_view text) { return SyntaxCheck(text).run(); }

}  // namespace morvask::tools::zpk_convert
