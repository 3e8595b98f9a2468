/*
 * Measures how zones respond, either by running the ping tool on their hosts or by sending a UDP
 * query that returns a player count. Both list functions spread the work over a bounded set of
 * threads, wait for all of them, and then build a JSON array in the order of the input. A failure
 * for one zone becomes a default result in its row and does not stop the others. The single-host
 * functions block the calling thread until they have an answer or run out of time.
 */
#include "net/commands/zone_probes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "formats/utf8_text.h"
#include "platform/process.h"

namespace morvask::net {

namespace {

constexpr auto kPingToolLimit = std::chrono::seconds(10);
constexpr size_t kReplyBufferSize = 64;

bool is_loopback_name(std::string_view host) { return host == "::1" || host == "127.0.0.1" || host == "localhost"; }

// Rounds down but never below 1, so 0.4 ms becomes 1.
int64_t whole_ms_at_least_one(std::chrono::nanoseconds elapsed) {
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return ms < 1 ? 1 : ms;
}

// Reads the number right behind the first occurrence of the marker and drops its fraction:
// "time=12.7 ms" gives 12, and "time=0.045 ms" gives 1.
std::optional<int64_t> number_after(std::string_view output, std::string_view marker) {
    size_t at = output.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = output.substr(at + marker.size());
    size_t length = 0;
    while (length < rest.size() && ((rest[length] >= '0' && rest[length] <= '9') || rest[length] == '.')) ++length;
    std::string_view number = rest.substr(0, length);
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole run of digits and dots must parse. "1.2.3" stops after "1.2", so it is refused,
    // not half read.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    int64_t ms;
    // Casting a double that does not fit into int64_t is undefined behaviour, so values from 2^63
    // upwards are capped first.
    if (!(value < 9.2233720368547758e18)) ms = std::numeric_limits<int64_t>::max();
    else ms = static_cast<int64_t>(std::trunc(value));
    return ms < 1 ? 1 : ms;
}

// Owns one descriptor and closes it on every return path of probe_zone. Copying is deleted because
// two owners would close the same number twice; a negative descriptor is left alone.
class UniqueSocket {
public:
    explicit UniqueSocket(int fd) : fd_(fd) {}
    ~UniqueSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Runs `work(i)` for every i below `count` on at most `workers` threads of its own, each
// taking the next index until none is left. False when not one thread could be started
// (then nothing ran); fewer threads than asked for still do all the work.
bool run_on_bounded_pool(size_t count, size_t workers, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to exactly one thread. The counter ends above
        // `count`, because each finishing thread takes one index too many.
        for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    std::vector<std::thread> threads;
    // Never more threads than items, and at least one when there is work: 3 items with 8 workers
    // start 3 threads, and 0 workers count as 1.
    const size_t wanted = std::min(count, std::max<size_t>(workers, 1));
    for (size_t t = 0; t < wanted; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    // The threads use `next`, `work` and the caller's variables by reference, so they must end
    // before this returns. Destroying an unjoined std::thread would also terminate the process.
    for (std::thread& thread : threads) thread.join();
    return count == 0 || !threads.empty();
}

}  // namespace

bool is_pingable_host(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::string text(host);
    unsigned char buffer[sizeof(in6_addr)];
    // Literals are accepted first because the label check below would refuse the colons of an IPv6
    // address.
    if (::inet_pton(AF_INET, text.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, text.c_str(), buffer) == 1) return true;
    // True at the start of the name and after each dot. It refuses empty labels and leading
    // hyphens: "a..b" and "-c" fail, while "a-b" and "a." pass.
    bool label_start = true;
    for (char c : host) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '.') {
            if (label_start) return false;
            label_start = true;
            continue;
        }
        if (c == '-' && label_start) return false;
        if (!alnum && c != '-' && c != '_') return false;
        label_start = false;
    }
    return true;
}

std::optional<int64_t> ping_time_from_output(std::string_view output) {
    if (std::optional<int64_t> ms = number_after(output, "time=")) return ms;
    // Covers output such as "time<1 ms"; it is also tried when "time=" is present but no number
    // follows it.
    return number_after(output, "time<");
}

PingResult ping_host(const std::string& host, const PingOptions& options) {
    // Answered without starting the tool. Measured hosts report at least 1 ms, so 0 with reachable
    // set occurs only here.
    if (is_loopback_name(host)) return {0, true};
    // Anything else (an option-like "-x", spaces, shell characters) never reaches the tool.
    if (!is_pingable_host(host)) return {};
    Instant started = options.clock->now();
    platform::ProcessRequest request;
    request.program = options.program;
    // One echo request, at most 1.5 s for its reply; "--" so the host is never an option.
    request.arguments = {"-c", "1", "-W", "1.5", "--", host};
    request.time_limit = kPingToolLimit;
    request.max_output_bytes = 64 * 1024;
    Result<platform::ProcessOutcome> outcome = platform::run_process(request, *options.clock);
    if (!outcome) return {};
    std::string output = formats::utf8_lossy(
        ByteView(reinterpret_cast<const uint8_t*>(outcome->stdout_text.data()), outcome->stdout_text.size()));
    // A time in the output counts as a reply whatever the exit status was.
    if (std::optional<int64_t> ms = ping_time_from_output(output)) return {*ms, true};
    // Success without a readable time falls back to the elapsed time, which includes starting the
    // tool.
    if (outcome->succeeded()) return {whole_ms_at_least_one(options.clock->now() - started), true};
    return {};
}

Json ping_zones(const std::vector<ZoneAddress>& zones, const PingOptions& options) {
    std::map<std::string, PingResult> results;
    std::mutex results_mutex;
    std::vector<std::string> hosts;
    for (const auto& [host, port] : zones)
        if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
    const bool ran = run_on_bounded_pool(hosts.size(), options.workers, [&](size_t i) {
        PingResult result = ping_host(hosts[i], options);
        // Taken after the ping, so the threads wait for each other only while inserting into the
        // map.
        std::lock_guard guard(results_mutex);
        results[hosts[i]] = result;
    });
    // An empty array means no thread could be started; probe_zone_population returns a row per
    // zone even then.
    if (!ran) return Json::array();
    Json answer = Json::array();
    for (const auto& [host, port] : zones) {
        auto it = results.find(host);
        PingResult result = it == results.end() ? PingResult{} : it->second;
        answer.push_back(Json::array({host, port, result.ping_ms, result.reachable}));
    }
    return answer;
}

PopulationResult probe_zone(const std::string& host, uint16_t port, const ProbeOptions& options) {
    UniqueSocket sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) return {};
    // Zeroed address and port let the system choose the local port on any interface.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return {};
    // Taken before name resolution, so the reported time includes the lookup as well as the round
    // trip.
    auto started = std::chrono::steady_clock::now();

    addrinfo hints{};
    hints.ai_family = AF_INET;  // the socket is IPv4
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // The query goes to the port after the zone's own: 6000 becomes 6001. The cast wraps 65535 to
    // 0, which is refused below.
    std::string service = std::to_string(static_cast<uint16_t>(port + 1));
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return {};
    sockaddr_storage target{};
    socklen_t target_length = found->ai_addrlen;
    // Copied out so that the address list can be freed before any of the later returns.
    std::memcpy(&target, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (reinterpret_cast<sockaddr_in&>(target).sin_port == 0) return {};  // port 65535 + 1
    if (::sendto(sock.get(), kPopulationQuery, sizeof kPopulationQuery, 0, reinterpret_cast<sockaddr*>(&target),
                 target_length) != static_cast<ssize_t>(sizeof kPopulationQuery))
        return {};

    // Fixed once, so a wait interrupted by a signal resumes with the time left, not with the full
    // limit.
    auto deadline = std::chrono::steady_clock::now() + options.reply_limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return {};
        pollfd waiting{sock.get(), POLLIN, 0};
        int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        break;
    }
    uint8_t reply[kReplyBufferSize] = {};
    // MSG_TRUNC makes recv return the datagram's real length, so a reply larger than the buffer is
    // recognised and refused, not read as if complete.
    ssize_t length = ::recv(sock.get(), reply, sizeof reply, MSG_TRUNC);
    if (length < 4 || length > static_cast<ssize_t>(sizeof reply)) return {};
    // Assembled from the least significant byte up, whatever the host's byte order: 5, 1, 0, 0 is
    // 5 + 256 = 261 players.
    int32_t players = static_cast<int32_t>(uint32_t(reply[0]) | uint32_t(reply[1]) << 8 | uint32_t(reply[2]) << 16 |
                                           uint32_t(reply[3]) << 24);
    auto elapsed = std::chrono::steady_clock::now() - started;
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // A negative count from the server becomes 0, which keeps it apart from the -1 of a probe that
    // failed.
    return {players < 0 ? 0 : players, static_cast<int32_t>(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()))};
}

Json probe_zone_population(const std::vector<ZoneAddress>& zones, const ProbeOptions& options) {
    // Sized up front so that each thread writes only its own element; with no reallocation and no
    // shared slot, no mutex is needed.
    std::vector<PopulationResult> results(zones.size());
    // Without a thread every zone keeps -1, -1.
    (void)run_on_bounded_pool(zones.size(), options.workers,
                              [&](size_t i) { results[i] = probe_zone(zones[i].first, zones[i].second, options); });
    Json answer = Json::array();
    for (size_t i = 0; i < zones.size(); ++i)
        answer.push_back(Json::array({zones[i].first, zones[i].second, results[i].players, results[i].ping_ms}));
    return answer;
}

}  // namespace morvask::net
