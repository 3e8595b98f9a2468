/*
 * Keeps a Windows-style registry in one JSON file, whose top level maps key paths to objects of
 * named values. Opening a key parses the whole file, compares paths in folded form and copies the
 * decoded values into the returned key, which therefore does not see later changes. Deleting loads
 * the same file, leaves out a key with everything below it and writes the rest back atomically.
 * The conversion functions at the end turn a value's raw bytes into a number or into text.
 */
#include "platform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "base/file_io.h"
#include "base/json.h"
#include "base/unicode.h"

namespace morvask::platform {

namespace {

constexpr const char* kIdentifier = "com.delvik.morvask-zpk-studio";
constexpr size_t kMaxStoreBytes = 16 * 1024 * 1024;

const char* root_name(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Folds ASCII letters only. The bytes of other UTF-8 characters pass through unchanged, so "É" and
// "é" stay different.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

std::string trim_separators(std::string_view path) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

// For CurrentUser, "\Software\App\" becomes "hkey_current_user\software\app"; an empty path gives
// the root name alone.
std::string full_key(RegistryRoot root, std::string_view path) {
    std::string inner = trim_separators(path);
    return folded(std::string(root_name(root)) + (inner.empty() ? "" : "\\" + inner));
}

// A missing, oversized, unreadable or malformed store gives the same empty result. Callers cannot
// tell these apart: open then finds no key, and delete_registry_tree reports that nothing was
// removed.
std::optional<Json> load_store() {
    Result<std::filesystem::path> path = registry_store_path();
    if (!path) return std::nullopt;
    std::error_code ec;
    auto size = std::filesystem::file_size(*path, ec);
    if (ec || size > kMaxStoreBytes) return std::nullopt;
    Result<Bytes> bytes = read_whole_file(path->string());
    if (!bytes) return std::nullopt;
    Result<Json> parsed = parse_json_strict(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(*parsed);
}

void append_utf16(Bytes& out, const std::string& utf8) {
    for (char16_t unit : utf16_from_utf8(utf8)) {
        // Low byte first, as in UTF-16LE: "A" becomes 41 00.
        out.push_back(static_cast<uint8_t>(unit & 0xff));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
}

std::optional<RegistryType> type_from_name(const std::string& name) {
    static const std::pair<const char*, RegistryType> names[] = {
        {"REG_NONE", RegistryType::None},     {"REG_SZ", RegistryType::Sz},
        {"REG_EXPAND_SZ", RegistryType::ExpandSz}, {"REG_BINARY", RegistryType::Binary},
        {"REG_DWORD", RegistryType::Dword},   {"REG_DWORD_BIG_ENDIAN", RegistryType::DwordBigEndian},
        {"REG_MULTI_SZ", RegistryType::MultiSz}, {"REG_QWORD", RegistryType::Qword},
    };
    for (const auto& [text, type] : names)
        if (name == text) return type;
    return std::nullopt;
}

std::optional<Bytes> hex_bytes(const std::string& hex) {
    // An odd number of digits cannot form whole bytes. "0aFF" gives 0a ff, and an empty text gives
    // no bytes, which is valid.
    if (hex.size() % 2) return std::nullopt;
    Bytes out;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = lower(c);
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

// One stored value as the platform would hand it out; nothing for a malformed entry.
std::optional<RegistryValue> decode_value(const std::string& name, const Json& stored) {
    if (!stored.is_object()) return std::nullopt;
    auto type_it = stored.find("type");
    if (type_it == stored.end() || !type_it->is_string()) return std::nullopt;
    std::optional<RegistryType> type = type_from_name(type_it->get<std::string>());
    if (!type) return std::nullopt;
    RegistryValue value{name, *type, {}};
    // "hex" takes precedence over "data" and holds the raw bytes for any known type. Its length is
    // not checked against the type, so readers of the value must do that.
    if (auto hex = stored.find("hex"); hex != stored.end()) {
        if (!hex->is_string()) return std::nullopt;
        std::optional<Bytes> bytes = hex_bytes(hex->get<std::string>());
        if (!bytes) return std::nullopt;
        value.data = std::move(*bytes);
        return value;
    }
    auto data = stored.find("data");
    // An entry with only a type is valid and has empty data.
    if (data == stored.end()) return value;
    switch (*type) {
        case RegistryType::Dword:
        case RegistryType::DwordBigEndian: {
            // Negative and fractional numbers are refused, and so are those above 4294967295,
            // which would otherwise lose their upper bits.
            if (!data->is_number_unsigned() || data->get<uint64_t>() > UINT32_MAX) return std::nullopt;
            uint32_t n = data->get<uint32_t>();
            for (int i = 0; i < 4; ++i) {
                // For 0x01020304, Dword stores 04 03 02 01 and DwordBigEndian stores 01 02 03 04.
                int shift = *type == RegistryType::Dword ? 8 * i : 8 * (3 - i);
                value.data.push_back(static_cast<uint8_t>(n >> shift));
            }
            return value;
        }
        case RegistryType::Qword: {
            if (!data->is_number_unsigned()) return std::nullopt;
            uint64_t n = data->get<uint64_t>();
            for (int i = 0; i < 8; ++i) value.data.push_back(static_cast<uint8_t>(n >> (8 * i)));
            return value;
        }
        case RegistryType::Sz:
        case RegistryType::ExpandSz:
            if (!data->is_string()) return std::nullopt;
            append_utf16(value.data, data->get<std::string>());
            // Two zero bytes make one UTF-16 terminator.
            value.data.insert(value.data.end(), {0, 0});
            return value;
        case RegistryType::MultiSz:
            if (!data->is_array()) return std::nullopt;
            for (const Json& item : *data) {
                if (!item.is_string()) return std::nullopt;
                append_utf16(value.data, item.get<std::string>());
                value.data.insert(value.data.end(), {0, 0});
            }
            // One more terminator closes the list: "a" and "b" are stored as the units a 0 b 0 0,
            // and an empty array as a single 0.
            value.data.insert(value.data.end(), {0, 0});
            return value;
        // REG_NONE and REG_BINARY can carry content only through "hex".
        default:
            return std::nullopt;
    }
}

// The backslash test stops "x\apple" from counting as below "x\app", while "x\app\sub" does.
bool is_at_or_below(const std::string& key, const std::string& wanted) {
    return key == wanted || (key.size() > wanted.size() && key.compare(0, wanted.size(), wanted) == 0 && key[wanted.size()] == '\\');
}

}  // namespace

Result<std::filesystem::path> registry_store_path() {
    // Only an absolute path counts; otherwise HOME is tried, then the user database.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config) / kIdentifier / "registry.json";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return make_error("unknown path");
    return std::filesystem::path(home) / ".config" / kIdentifier / "registry.json";
}

std::optional<RegistryKey> RegistryKey::open(RegistryRoot root, std::string_view path) {
    std::optional<Json> store = load_store();
    if (!store) return std::nullopt;
    const std::string wanted = full_key(root, path);
    RegistryKey key;
    key.root_ = root;
    key.path_ = trim_separators(path);
    bool exists = false;
    for (auto& [name, values] : store->items()) {
        std::string stored = folded(trim_separators(name));
        if (!is_at_or_below(stored, wanted)) continue;
        // A deeper key is enough to prove that its parents exist: a store holding only "a\b" lets
        // "a" open, without values.
        exists = true;
        // Stored names that differ only in case or outer separators fold to the same key, so their
        // values end up in one list. value() returns the first match.
        if (stored != wanted || !values.is_object()) continue;
        for (auto& [value_name, value] : values.items())
            if (std::optional<RegistryValue> decoded = decode_value(value_name, value)) key.values_.push_back(std::move(*decoded));
    }
    if (!exists) return std::nullopt;
    return key;
}

std::optional<RegistryKey> RegistryKey::open_subkey(std::string_view name) const {
    // An empty name would reopen this same key, since open trims the trailing separator.
    if (name.empty()) return std::nullopt;
    return open(root_, path_ + "\\" + std::string(name));
}

std::optional<RegistryValue> RegistryKey::value(std::string_view name) const {
    std::string wanted = folded(name);
    for (const RegistryValue& v : values_)
        if (folded(v.name) == wanted) return v;
    return std::nullopt;
}

Result<bool> delete_registry_tree(RegistryRoot root, std::string_view path) {
    std::optional<Json> store = load_store();
    if (!store) return false;
    // An empty path names the root itself, so every stored key under that root is removed.
    const std::string wanted = full_key(root, path);
    Json kept = Json::object();
    bool removed = false;
    for (auto& [name, values] : store->items()) {
        if (is_at_or_below(folded(trim_separators(name)), wanted)) {
            removed = true;
            continue;
        }
        // Copied under the name as stored, so folding affects the comparison and not the file.
        kept[name] = values;
    }
    // Without a match the file is not written at all.
    if (!removed) return false;
    Result<std::filesystem::path> file = registry_store_path();
    if (!file) return make_error(file.error());
    std::string text = kept.dump(2);
    AtomicWriteOptions options;
    options.exact_mode = 0600;
    Result<void> written =
        write_file_atomically(file->string(), ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
    if (!written) return make_error(written.error());
    return true;
}

std::optional<uint32_t> registry_dword(const RegistryValue& value) {
    // Checked even for the right type, since a "hex" entry can have any length.
    if (value.data.size() != 4) return std::nullopt;
    const Bytes& d = value.data;
    // The top byte is widened to unsigned first: shifted left by 24 as an int, a value of 0x80 or
    // more would reach the sign bit.
    if (value.type == RegistryType::Dword) return d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24;
    if (value.type == RegistryType::DwordBigEndian) return d[3] | d[2] << 8 | d[1] << 16 | static_cast<uint32_t>(d[0]) << 24;
    return std::nullopt;
}

std::optional<std::string> registry_string(const RegistryValue& value) {
    if (value.type != RegistryType::Sz && value.type != RegistryType::ExpandSz && value.type != RegistryType::MultiSz)
        return std::nullopt;
    std::u16string units;
    // A last odd byte is left out, as it cannot form a unit.
    for (size_t i = 0; i + 1 < value.data.size(); i += 2)
        units.push_back(static_cast<char16_t>(value.data[i] | value.data[i + 1] << 8));
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    // The trailing nulls are gone by now, so only those between items turn into line breaks: a 0 b
    // 0 0 reads as two lines, "a" and "b".
    if (value.type == RegistryType::MultiSz) std::replace(units.begin(), units.end(), u'\0', u'\n');
    return utf8_from_utf16(units);
}

}  // namespace morvask::platform
