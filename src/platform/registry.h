#pragma once
// The per-user settings registry the legacy game client and older installs used, as a
// Linux stand-in: one JSON file, "registry.json" in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config, joined with the application identifier). On a normal
// Linux machine it does not exist and every key reads as missing; tests seed keys in it.
//
// File layout: an object from full key paths ("HKEY_CURRENT_USER\Software\...") to objects
// of values, in enumeration order. A value is {"type": "REG_DWORD", "data": 40}; "data" is a
// number (REG_DWORD, REG_DWORD_BIG_ENDIAN, REG_QWORD), a string (REG_SZ, REG_EXPAND_SZ), an
// array of strings (REG_MULTI_SZ) or, for any type, "hex": "0a0b..." with the raw bytes.
// Key paths compare without regard to ASCII case; a key exists when it or a key below it
// is listed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

enum class RegistryType : uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    DwordBigEndian = 5,
    MultiSz = 7,
    Qword = 11,
};

struct RegistryValue {
    std::string name;
    RegistryType type = RegistryType::None;
    Bytes data;  // as the platform stores it: strings are UTF-16LE with their NULs
};

// The store's file; "unknown path" when no home folder is known.
Result<std::filesystem::path> registry_store_path();

// An open key: a snapshot of its values and the names of its direct sub-keys.
class RegistryKey {
public:
    // Nothing when the key does not exist (or the store cannot be read).
    static std::optional<RegistryKey> open(RegistryRoot root, std::string_view path);
    std::optional<RegistryKey> open_subkey(std::string_view name) const;

    const std::string& path() const { return path_; }
    const std::vector<RegistryValue>& values() const { return values_; }
    std::optional<RegistryValue> value(std::string_view name) const;  // names compare without ASCII case

private:
    RegistryRoot root_ = RegistryRoot::CurrentUser;
    std::string path_;
    std::vector<RegistryValue> values_;
};

// Removes a key and everything below it. True when something was removed; false when the
// key did not exist; an error when the store could not be rewritten.
Result<bool> delete_registry_tree(RegistryRoot root, std::string_view path);

// A 32-bit number: REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN, exactly 4 bytes.
std::optional<uint32_t> registry_dword(const RegistryValue& value);

// A string: REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ, UTF-16LE decoded (unpaired units
// replaced), trailing NULs dropped, remaining NULs of a REG_MULTI_SZ turned into line feeds.
std::optional<std::string> registry_string(const RegistryValue& value);

}  // namespace morvask::platform
