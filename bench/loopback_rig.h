/*
 * Runs a shell app built around the caller's command table on a second thread, so a benchmark can
 * post HTTP calls to it over loopback. The constructor returns only once the backend has announced
 * its URL, and takes from it the port and token that call_request puts into each request. The
 * destructor ends the loop and joins the thread.
 */
#pragma once
// A loopback backend on its own thread serving a command table, and the request with which
// every benchmark posts a call to it.

#include <boost/beast/http.hpp>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "shell/loopback.h"
#include "shell/shell_app.h"

namespace morvask::bench {

struct LoopbackRig {
    shell::ShellApp app;
    std::thread thread;
    std::string port, token;

    explicit LoopbackRig(shell::CommandTable table) {
        shell::ShellBuilder builder;
        builder.invoke_handler(std::move(table));
        shell::ShellConfig config;
        shell::WindowOptions main;
        main.label = "main";
        config.windows = {main};
        app = builder.build(config, shell::app_capability());
        std::mutex m;
        std::condition_variable ready;
        std::string url;
        thread = std::thread([&] {
            shell::LoopbackOptions options;
            options.announce = [&](const std::string& u) {
                std::lock_guard guard(m);
                url = u;
                // Notified with the lock still held, so the constructor cannot leave its wait and
                // destroy ready while this call is using it.
                ready.notify_all();
            };
            shell::run_loopback(app, options);
        });
        std::unique_lock lock(m);
        // The predicate covers an announcement made before the wait starts, as well as spurious
        // wake-ups.
        ready.wait(lock, [&] { return !url.empty(); });
        std::smatch match;
        // A URL ending in ":5123/#token=ab12" gives port "5123" and token "ab12".
        std::regex_search(url, match, std::regex(R"(:(\d+)/#token=([0-9a-f]+))"));
        port = match[1];
        token = match[2];
    }
    ~LoopbackRig() {
        // Must come before the join, which blocks until run_loopback returns.
        if (app.services->windows) app.services->windows->exit(0);
        thread.join();
    }
    // The thread's lambda holds this and uses app through it, so the rig must stay at one address.
    LoopbackRig(const LoopbackRig&) = delete;
    LoopbackRig& operator=(const LoopbackRig&) = delete;

    // A keep-alive POST of `body` to the command, as the page's window "main" sends it.
    boost::beast::http::request<boost::beast::http::string_body> call_request(const std::string& command,
                                                                              std::string body) const {
        namespace http = boost::beast::http;
        http::request<http::string_body> request(http::verb::post, "/ipc/" + command, 11);
        request.set(http::field::host, "127.0.0.1:" + port);
        request.set("X-Ipc-Token", token);
        request.set("X-Ipc-Window", "main");
        request.set(http::field::content_type, "application/json");
        request.body() = std::move(body);
        // Sets Content-Length from the body, so it has to follow the body assignment.
        request.prepare_payload();
        return request;
    }
};

}  // namespace morvask::bench
