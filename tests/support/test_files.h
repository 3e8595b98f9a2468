/*
 * Helpers that leave the machine as they found it: the two structs undo their change in the
 * destructor, so it lasts as long as the object does, and the two functions move bytes unchanged
 * between strings and files.
 */
#pragma once
// Shared by test suites: a private folder per test, scoped environment values, whole-file
// reads and writes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace morvask::testing {

struct ScopedEnv {
    std::string name;
    // Empty when the variable was not set, which is restored differently from an empty value.
    std::optional<std::string> old;
    ScopedEnv(std::string n, const std::optional<std::string>& value) : name(std::move(n)) {
        // Copied before the change, since setenv may invalidate the pointer.
        if (const char* current = std::getenv(name.c_str())) old = current;
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp replaces the X's in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "install-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A file that cannot be opened reads as empty text.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace morvask::testing
