#pragma once
// Several clients on one stand-in zone address: each source address gets its own stand-in
// server, run from the same script, behind a private loopback link, so every client sees a
// zone of its own (its own streams, login and arena) while all of them reach one port. The
// zone population query (four bytes to the port + 1) is answered with the number of clients
// as a little-endian i32.
#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standin_server.h"

namespace standin {

class Fanout {
public:
    // Binds 127.0.0.1 on a free port whose successor is free too, for the population query.
    explicit Fanout(std::vector<std::string> script_lines);
    ~Fanout();
    Fanout(const Fanout&) = delete;
    Fanout& operator=(const Fanout&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int fd() const { return front_fd_; }
    int probe_fd() const { return probe_fd_; }
    size_t clients() const { return clients_.size(); }

    // Reads what every socket holds, lets each client's server answer, and relays the answers.
    void step(uint64_t now_ms);
    // Applies a line to every client's server now; false when one of them refuses it.
    bool apply_line(const std::string& line, uint64_t now_ms);
    // The servers' notes since the last call, each as "<client address> <note>".
    std::vector<std::string> take_notes();

private:
    struct Client {
        sockaddr_in addr{};
        std::string name;
        int link_fd = -1;
        std::unique_ptr<Server> server;
    };
    Client& client_for(const sockaddr_in& from, uint64_t now_ms);
    void answer_probes();

    std::vector<std::string> script_lines_;
    std::vector<std::unique_ptr<Client>> clients_;
    int front_fd_ = -1;
    int probe_fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace standin
