/*
 * Serves the application over a local TCP port and holds the token, URL and HTML helpers for it.
 * run_loopback calls listen() before run(), because run() announces the address that listen()
 * stores in host_. run() creates the windows, runs the set-up hook, starts accepting and then
 * drives ioc_ until stopped_ is set, with application events around each round of handlers. After
 * the loop it stops the accepting and lane work, sends the exit event and either restarts the
 * process or returns the exit code.
 */
#include "shell/loopback.h"

#include <sys/random.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <cerrno>

#include "base/log.h"
#include "platform/process.h"
#include "shell/loopback_server.h"
#include "shell/termination.h"

namespace morvask::shell::loopback {

// Each step runs only if the one before succeeded, so `ec` keeps the first failure.
void LoopbackServer::listen_on(uint16_t port, beast::error_code& ec) {
    tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
}

Result<void> LoopbackServer::listen() {
    beast::error_code ec;
    // The preferred port is tried only when no fixed port was asked for. If it is taken, closing
    // the acceptor and clearing `ec` lets the next attempt bind port 0, where the system picks a
    // free port.
    if (options_.port == 0 && options_.preferred_port != 0) {
        listen_on(options_.preferred_port, ec);
        if (ec) {
            acceptor_.close(ec);
            ec = {};
        }
    }
    if (!acceptor_.is_open()) listen_on(options_.port, ec);
    if (ec) return make_error("Failed to listen on 127.0.0.1:" + std::to_string(options_.port) + ": " + ec.message());
    // Read back from the socket, since options_.port may be 0 or the preferred port may have been
    // used.
    port_ = acceptor_.local_endpoint().port();
    if (options_.listening) options_.listening(port_);
    host_ = "127.0.0.1:" + std::to_string(port_);
    local_host_ = "localhost:" + std::to_string(port_);
    return {};
}

int LoopbackServer::run() {
    app_.services->windows = this;
    app_.core->events = std::make_shared<LoopbackEvents>(shared_from_this());

    end_on_termination_signals([self = shared_from_this()] {
        // The callback only posts, so the exit event and the change to stopped_ run as a handler
        // of ioc_, in turn with its other work. Stopping ioc_ then ends the wait in run_one().
        net::post(self->ioc_, [self] {
            self->app_.run_event(RunEvent::exit_requested);
            self->stopped_ = true;
            self->ioc_.stop();
        });
    }, std::chrono::milliseconds(options_.stop_grace_ms));

    // Ready: the configured windows exist, then the set-up hook runs once.
    app_.run_event(RunEvent::ready);
    {
        std::lock_guard guard(windows_mutex_);
        for (const WindowOptions& options : app_.services->config.windows) {
            LoopbackWindow window;
            window.options = options;
            window.visible = options.visible;
            windows_.emplace(options.label, window);
        }
    }
    // Runs before accept(), so a failed set-up ends the program without taking a connection.
    if (Result<void> setup = app_.run_setup(); !setup) {
        log_plain("Failed to setup app: error encountered during setup hook: " + setup.error());
        stopped_ = true;
        return 101;
    }
    accept();
    start_accept_thread();
    // The token sits in the fragment, which a browser keeps to itself and does not send with the
    // page request.
    if (options_.announce) options_.announce("http://" + host_ + "/#token=" + token_);

    // With three handlers ready, run_one() runs the first, new_events follows, and poll() runs the
    // other two. An exception skips the rest of the round, but main_events_cleared is still sent.
    while (!stopped_) {
        try {
            // Waits idly, then runs the first ready handler; the work is timed from here.
            ioc_.run_one();
            if (stopped_) break;
            app_.run_event(RunEvent::new_events);
            ioc_.poll();
        } catch (const std::exception& e) {
            // One connection's failure (out of memory for a body, say) drops that
            // connection, never the server.
            log_line("[IPC] ", std::string("request failed: ") + e.what());
        }
        app_.run_event(RunEvent::main_events_cleared);
    }
    stopped_ = true;
    accept_work_.reset();
    accept_ioc_.stop();
    lanes_.stop();
    termination_stop_done();
    app_.run_event(RunEvent::exit);
    if (restart_) {
        // Closes the listening socket before the restart. Coming back from
        // restart_current_process() means that it failed.
        acceptor_.close();
        platform::restart_current_process();
        log_line("[IPC] ", "restart failed");
        return 1;
    }
    return exit_code_;
}

}  // namespace morvask::shell::loopback

namespace morvask::shell {

using loopback::LoopbackServer;

std::string random_token() {
    // The kernel's generator; it blocks only until it is seeded at boot.
    unsigned char bytes[32];
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues until all 32 are there. Without a random source the process aborts rather than run
    // with a predictable token.
    while (filled < sizeof bytes) {
        ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            log_line("[IPC] ", "no random source for the loopback token");
            std::abort();
        }
        filled += static_cast<size_t>(got);
    }
    static const char* digits = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High half first: byte 0xa7 becomes "a7".
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

bool token_matches(std::string_view expected, std::string_view given) {
    // An empty expected token matches nothing, not even an empty guess. A wrong length returns
    // early, so the constant time covers only the contents.
    if (expected.empty() || given.size() != expected.size()) return false;
    // Every byte is compared, so the time taken says nothing of where a guess went wrong.
    unsigned char difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}

std::optional<std::string> percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must exist: "%4" at the end of the text is malformed.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            // Skips the two digits, so decoded text is not decoded again: "%2541" gives "%41".
            i += 2;
        }
        // Tested after decoding, so it catches "%00" as well as a literal NUL.
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

// The first pair with the key wins, and names are compared without decoding. A key without "="
// gives an empty string; a missing key and a malformed value both give an empty optional.
std::optional<std::string> query_value(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        if (name == key) {
            std::string value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
            // Plus signs become spaces before the escapes are decoded, so an escaped plus
            // survives: "x%2By+z" gives "x+y z".
            for (char& c : value)
                if (c == '+') c = ' ';
            return percent_decode(value);
        }
        // Needed to end the loop: npos + 1 wraps to 0, which would remove nothing.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::string inject_script(std::string_view html, std::string_view script) {
    std::string tag = "<script>" + std::string(script) + "</script>";
    size_t head = html.find("<head>");
    // Without a literal "<head>" the script goes in front of the whole page. Otherwise it follows
    // the tag, 6 being its length, and so runs before scripts further down.
    if (head == std::string_view::npos) return tag + std::string(html);
    return std::string(html.substr(0, head + 6)) + tag + std::string(html.substr(head + 6));
}

int run_loopback(ShellApp& app, const LoopbackOptions& options) {
    // Held by a shared_ptr because run() calls shared_from_this().
    auto server = std::make_shared<LoopbackServer>(app, options);
    if (Result<void> listening = server->listen(); !listening) {
        log_line("[IPC] ", listening.error());
        return 1;
    }
    return server->run();
}

}  // namespace morvask::shell
