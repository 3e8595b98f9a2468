/*
 * Creates a uniquely named directory under the system's temporary path when constructed and
 * deletes the whole tree when destroyed, with helpers that write and read back files in it by
 * name.
 */
#pragma once
// A private temporary folder for one test, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace net_test {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "netcmds-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs the mutable buffer of
        // pattern.
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name, const std::string& contents) const {
        std::ofstream out(path / name, std::ios::binary);
        out << contents;
        return (path / name).string();
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string str() const { return path.string(); }
};

}  // namespace net_test
