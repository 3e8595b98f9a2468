// standin_zone_server: the stand-in zone server in real time (see standin_server.h).

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <memory>

#include "standin_fanout.h"
#include "standin_relay.h"
#include "standin_server.h"

namespace {

// The steady clock does not jump when the system time is set, so intervals between steps stay
// true; the value itself has no calendar meaning.
uint64_t now_ms() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// --clients: every source address gets a zone of its own behind one port (see standin_fanout.h).
int run_fanout(const std::string& script_path) {
    // The script is read once, up front, because each new client's server replays the same lines.
    std::vector<std::string> lines;
    if (!script_path.empty()) {
        std::ifstream file(script_path);
        if (!file) {
            std::fprintf(stderr, "cannot read script %s\n", script_path.c_str());
            return 2;
        }
        for (std::string line; std::getline(file, line);) lines.push_back(line);
    }
    standin::Fanout fanout(lines);
    std::printf("standin listening %s\n", fanout.address().c_str());
    // Output to a pipe is held in a buffer, so without the flush a program waiting for this
    // address might not see it.
    std::fflush(stdout);
    // Holds the input that has no newline yet, since one read can end in the middle of a line.
    std::string pending;
    bool input_open = true;
    for (;;) {
        // Standard input is last so that it can be left out by passing a count of 2. Once closed
        // it would report ready on every call and turn the loop into a busy one.
        pollfd fds[3] = {{fanout.fd(), POLLIN, 0}, {fanout.probe_fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        ::poll(fds, input_open ? 3 : 2, 5);
        // Runs on every turn, whether or not poll found anything, so work that depends on time
        // goes on at least about every 5 ms.
        fanout.step(now_ms());
        if (input_open && (fds[2].revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // The end of input only stops the reading of commands; the zone keeps running.
            if (n <= 0) input_open = false;
            else pending.append(buffer, static_cast<size_t>(n));
            // One read may bring several lines. From "a\nb" the line "a" is applied now, and "b"
            // waits for its newline.
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line == "quit") return 0;
                if (!fanout.apply_line(line, now_ms())) std::fprintf(stderr, "bad line: %s\n", line.c_str());
            }
        }
        // Collected after the step and the commands, so notes from both are printed in the same
        // turn.
        auto notes = fanout.take_notes();
        for (const auto& note : notes) std::printf("%s\n", note.c_str());
        if (!notes.empty()) std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    uint16_t port = 0;
    bool clients = false;
    std::string script_path, peer_script_path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option given last without its value fails this test and falls through to the usage
        // message.
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<uint16_t>(std::stoul(argv[++i]));
        } else if (arg == "--script" && i + 1 < argc) {
            script_path = argv[++i];
        } else if (arg == "--peer-script" && i + 1 < argc) {
            peer_script_path = argv[++i];
        } else if (arg == "--clients") {
            clients = true;
        } else {
            std::fprintf(stderr, "usage: standin_zone_server [--port N] [--script FILE] [--peer-script FILE] [--clients]\n");
            return 2;
        }
    }
    try {
        // Only the script path is passed on: in this mode the fanout picks its own port and there
        // is no peer.
        if (clients) return run_fanout(script_path);
        // Returns false only if the file cannot be opened. A line the server refuses is reported
        // and the rest of the script is still applied.
        auto load = [&](standin::Server& target, const std::string& path) {
            std::ifstream file(path);
            if (!file) {
                std::fprintf(stderr, "cannot read script %s\n", path.c_str());
                return false;
            }
            for (std::string line; std::getline(file, line);)
                if (!target.apply_line(line, now_ms())) std::fprintf(stderr, "bad script line: %s\n", line.c_str());
            return true;
        };
        standin::Server server(standin::Script{}, port);
        if (!script_path.empty() && !load(server, script_path)) return 2;
        // Declared after the server, so that on the way out the relay, which is built on both
        // servers, is destroyed first, then the peer, then the server.
        std::unique_ptr<standin::Server> peer;
        std::unique_ptr<standin::Relay> relay;
        if (!peer_script_path.empty()) {
            peer = std::make_unique<standin::Server>(standin::Script{});
            if (!load(*peer, peer_script_path)) return 2;
            relay = std::make_unique<standin::Relay>(server, *peer);
        }
        // Printed after the scripts are loaded, so whoever waits for this line finds the server
        // already set up.
        std::printf("standin listening %s\n", server.address().c_str());
        if (peer) std::printf("peer listening %s\n", peer->address().c_str());
        std::fflush(stdout);
        std::string pending;
        bool input_open = true;
        for (;;) {
            // Here standard input is first, and is left out by starting the array one entry later.
            // Without a peer its entry is -1, which poll ignores.
            pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {server.fd(), POLLIN, 0}, {peer ? peer->fd() : -1, POLLIN, 0}};
            ::poll(input_open ? fds : fds + 1, input_open ? 3 : 2, 5);
            server.step(now_ms());
            // The peer gets its turn right after the server, in the same pass of the loop.
            if (peer) peer->step(now_ms());
            if (input_open && (fds[0].revents & (POLLIN | POLLHUP))) {
                char buffer[4096];
                ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) input_open = false;
                else pending.append(buffer, static_cast<size_t>(n));
                for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    if (line == "quit") return 0;
                    // Typed lines go to the main server only; the peer is set up by its own script
                    // alone.
                    if (!server.apply_line(line, now_ms())) std::fprintf(stderr, "bad line: %s\n", line.c_str());
                }
            }
            bool printed = false;
            // Without a peer the second pointer is null and is skipped. The peer's notes get a
            // "peer " prefix, because both servers print to the same stream.
            for (standin::Server* each : {&server, peer.get()}) {
                if (!each) continue;
                auto& notes = each->observed().notes;
                for (const auto& note : notes) std::printf("%s%s\n", each == &server ? "" : "peer ", note.c_str());
                // Remembers whether either server had notes, as the lists are emptied before the
                // single flush below.
                printed = printed || !notes.empty();
                notes.clear();
            }
            if (printed) std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // Failures while running, such as a port that cannot be bound, end with 1; wrong arguments
        // and unreadable scripts end with 2.
        std::fprintf(stderr, "standin_zone_server: %s\n", e.what());
        return 1;
    }
}
