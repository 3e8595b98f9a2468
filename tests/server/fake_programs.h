#pragma once
// Fixtures shared by the server suites: a private folder with a bin/ put first on PATH for
// fake outside programs, and a host that records the events the module emits.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "server/server_host.h"

namespace morvask::server::testing {

namespace fs = std::filesystem;

struct RecordedEvent {
    std::string name;
    Json payload;
};

// Collects events; waits return as soon as what they wait for has arrived.
class EventLog {
public:
    void add(std::string_view name, const Json& payload) {
        std::lock_guard guard(mutex_);
        events_.push_back({std::string(name), payload});
        changed_.notify_all();
    }
    std::vector<RecordedEvent> all() const {
        std::lock_guard guard(mutex_);
        return events_;
    }
    std::vector<Json> payloads(std::string_view name) const {
        std::vector<Json> out;
        for (const auto& e : all())
            if (e.name == name) out.push_back(e.payload);
        return out;
    }
    // Waits (bounded, for a process that never answers) until `count` events of the name arrived.
    bool wait_for(std::string_view name, size_t count = 1, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            size_t n = 0;
            for (const auto& e : events_) n += e.name == name;
            return n >= count;
        });
    }
    void clear() {
        std::lock_guard guard(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedEvent> events_;
};

class FakeProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-server-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "data");
        const char* path = getenv("PATH");
        saved_path_ = path ? path : "";
        setenv("PATH", ((root_ / "bin").string() + ":" + saved_path_).c_str(), 1);
        // Threads of a started server may still emit after the test has ended: they hold the
        // log, not the fixture.
        host_.emit = [events = events_](std::string_view name, const Json& payload) { events->add(name, payload); };
        host_.app_data_dir = [this]() -> Result<fs::path> { return root_ / "data"; };
    }
    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
        fs::remove_all(root_);
    }

    void install_program(const std::string& name, const std::string& script) {
        std::ofstream(root_ / "bin" / name) << script;
        fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
    }
    static void write(const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
    std::string saved_path_;
    std::shared_ptr<EventLog> events_ = std::make_shared<EventLog>();
    ServerHost host_;
};

}  // namespace morvask::server::testing
