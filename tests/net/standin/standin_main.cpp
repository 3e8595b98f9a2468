// standin_zone_server: the stand-in zone server in real time (see standin_server.h).

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "standin_server.h"

int main(int argc, char** argv) {
    uint16_t port = 0;
    std::string script_path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<uint16_t>(std::stoul(argv[++i]));
        } else if (arg == "--script" && i + 1 < argc) {
            script_path = argv[++i];
        } else {
            std::fprintf(stderr, "usage: standin_zone_server [--port N] [--script FILE]\n");
            return 2;
        }
    }
    auto now_ms = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    };
    try {
        standin::Server server(standin::Script{}, port);
        if (!script_path.empty()) {
            std::ifstream file(script_path);
            if (!file) {
                std::fprintf(stderr, "cannot read script %s\n", script_path.c_str());
                return 2;
            }
            for (std::string line; std::getline(file, line);)
                if (!server.apply_line(line, now_ms())) std::fprintf(stderr, "bad script line: %s\n", line.c_str());
        }
        std::printf("standin listening %s\n", server.address().c_str());
        std::fflush(stdout);
        std::string pending;
        bool input_open = true;
        for (;;) {
            pollfd fds[2] = {{server.fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            ::poll(fds, input_open ? 2 : 1, 5);
            server.step(now_ms());
            if (input_open && (fds[1].revents & (POLLIN | POLLHUP))) {
                char buffer[4096];
                ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) input_open = false;
                else pending.append(buffer, static_cast<size_t>(n));
                for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    if (line == "quit") return 0;
                    if (!server.apply_line(line, now_ms())) std::fprintf(stderr, "bad line: %s\n", line.c_str());
                }
            }
            auto& notes = server.observed().notes;
            for (const auto& note : notes) std::printf("%s\n", note.c_str());
            if (!notes.empty()) std::fflush(stdout);
            notes.clear();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "standin_zone_server: %s\n", e.what());
        return 1;
    }
}
