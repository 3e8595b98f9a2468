/*
 * Reads and rewrites the "Key=value" lines of the install's two settings files. The readers share
 * one path: pick a file, load it as UTF-8, split it into lines, trim each line and compare its
 * start with a case-sensitive key. Login data uses "settings.ini" alone, while the directory host
 * and account address can come from "default.ini". Nothing is cached, so a call works on what is
 * on disk at that moment.
 */
#include "net/commands/legacy_settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "base/setting_value.h"
#include "net/commands/account_login.h"
#include "net/commands/text_lines.h"
#include "platform/endpoints.h"

namespace morvask::net {

namespace {

constexpr std::string_view kUsernameKey = "Username=";
constexpr std::string_view kPasswordKey = "Password=";
constexpr std::string_view kDirectoryKey = "Directory1=";
constexpr std::string_view kAccountsKey = "Accounts=";

std::string join(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

// The error_code overload reports trouble without throwing, so a path that cannot be examined
// counts as missing.
bool path_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// "settings.ini" when it exists, else "default.ini" when that exists.
std::optional<std::string> chosen_settings_file(const std::string& folder) {
    std::string settings = join(folder, kSettingsFileName);
    // The choice depends on existence, not content: a "settings.ini" that lacks the wanted key
    // still hides a "default.ini" that has it.
    if (path_exists(settings)) return settings;
    std::string defaults = join(folder, kDefaultsFileName);
    if (path_exists(defaults)) return defaults;
    return std::nullopt;
}

// The value after every leading copy of `key`, trimmed.
std::string_view value_after_repeated_key(std::string_view line, std::string_view key) {
    while (line.starts_with(key)) line.remove_prefix(key.size());
    // With the key "Username=", the line "Username=Username= bob" gives "bob". The result is a
    // view into the caller's text and must not outlive it.
    return trim_white_space(line);
}

}  // namespace

Result<std::pair<std::string, std::string>> read_saved_credentials(const std::optional<std::string>& install_folder) {
    std::pair<std::string, std::string> credentials;
    if (!install_folder) return credentials;
    std::string settings = join(*install_folder, kSettingsFileName);
    if (!path_exists(settings)) return credentials;
    Result<std::string> text = read_utf8_text_file(settings);
    if (!text) return make_error(text.error());
    for (std::string_view raw : split_text_lines(*text)) {
        std::string_view line = trim_white_space(raw);
        // There is no early exit, so with duplicate lines the last one wins, even when its value
        // is empty.
        if (line.starts_with(kUsernameKey)) credentials.first = value_after_repeated_key(line, kUsernameKey);
        if (line.starts_with(kPasswordKey)) credentials.second = value_after_repeated_key(line, kPasswordKey);
    }
    return credentials;
}

// Works on text alone, so save_credentials can do the file handling around it. Duplicate key lines
// are all replaced, not merged. For user "bob" and digest "d", the text "A=1\nUsername=x" becomes
// "A=1\r\nUsername=bob\r\nPassword=d\r\n".
std::string rewrite_credentials(std::string_view settings_text, std::string_view username,
                                std::string_view stored_password) {
    std::vector<std::string> lines;
    bool username_seen = false, password_seen = false;
    for (std::string_view raw : split_text_lines(settings_text)) {
        std::string_view line = trim_white_space(raw);
        if (line.starts_with(kUsernameKey)) {
            lines.push_back(std::string(kUsernameKey) + std::string(username));
            username_seen = true;
        } else if (line.starts_with(kPasswordKey)) {
            lines.push_back(std::string(kPasswordKey) + std::string(stored_password));
            password_seen = true;
        } else {
            // The raw line goes back, not the trimmed one, so unrelated settings keep their
            // indentation and trailing spaces.
            lines.emplace_back(raw);
        }
    }
    if (!username_seen) lines.push_back(std::string(kUsernameKey) + std::string(username));
    if (!password_seen) lines.push_back(std::string(kPasswordKey) + std::string(stored_password));
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

Result<void> save_credentials(const std::optional<std::string>& install_folder, const std::string& username,
                              const std::string& password, bool is_hashed) {
    std::string stored = is_hashed ? password : md5_hex(password);
    // Each value ends up on a line of its own.
    if (has_control_character(username)) return make_error("Invalid username: control characters are not allowed");
    if (has_control_character(stored)) return make_error("Invalid password: control characters are not allowed");
    // Checked after both values, so a bad username or password is reported even when there is no
    // install.
    if (!install_folder) return make_error("Morvask path not found");
    std::string settings = join(*install_folder, kSettingsFileName);
    // Stays empty when the file does not exist yet; the rewrite then yields a new file holding
    // just the two login lines.
    std::string text;
    if (path_exists(settings)) {
        Result<std::string> read = read_utf8_text_file(settings);
        // Stopping here protects the existing file: going on with empty text would replace all its
        // other settings.
        if (!read) return make_error(read.error());
        text = std::move(*read);
    }
    std::string out = rewrite_credentials(text, username, stored);
    AtomicWriteOptions options;
    options.create_mode = 0600;
    options.exact_mode = 0600;  // it holds the password digest
    return write_file_atomically(settings, ByteView(reinterpret_cast<const uint8_t*>(out.data()), out.size()), options);
}

Result<std::optional<std::string>> detect_directory_url(const std::optional<std::string>& install_folder) {
    if (!install_folder) return std::optional<std::string>();
    std::optional<std::string> file = chosen_settings_file(*install_folder);
    if (!file) return std::optional<std::string>();
    Result<std::string> text = read_utf8_text_file(*file);
    if (!text) return make_error(text.error());
    for (std::string_view raw : split_text_lines(*text)) {
        std::string_view line = trim_white_space(raw);
        if (!line.starts_with(kDirectoryKey)) continue;
        std::string_view value = value_after_repeated_key(line, kDirectoryKey);
        // An empty value does not end the search; a later line with the same key can still supply
        // the host.
        if (!value.empty()) return std::optional<std::string>("http://" + std::string(value) + "/directory/");
    }
    return std::optional<std::string>();
}

std::optional<std::string> read_account_url(const std::string& folder) {
    std::optional<std::string> file = chosen_settings_file(folder);
    if (!file) return std::nullopt;
    Result<std::string> text = read_utf8_text_file(*file);
    // A read error becomes "none" here, unlike in detect_directory_url, so that detect_account_url
    // can move on to its next source.
    if (!text) return std::nullopt;
    for (std::string_view raw : split_text_lines(*text)) {
        std::string_view line = trim_white_space(raw);
        if (!line.starts_with(kAccountsKey)) continue;
        // One copy of the key is removed, not every leading copy as for the other keys:
        // "Accounts=Accounts=x" gives "Accounts=x".
        std::string_view value = trim_white_space(line.substr(kAccountsKey.size()));
        if (!value.empty()) return std::string(value);
    }
    return std::nullopt;
}

std::string detect_account_url(const std::optional<std::string>& given_folder,
                               const std::optional<std::string>& install_folder) {
    if (given_folder)
        if (std::optional<std::string> found = read_account_url(*given_folder)) return *found;
    if (install_folder)
        if (std::optional<std::string> found = read_account_url(*install_folder)) return *found;
    Result<std::string> configured = platform::endpoint_url(platform::Endpoint::Account);
    if (configured) return *configured;
    // Reached when the endpoint lookup reports an error, so the caller gets the table's default
    // instead of a failure.
    return platform::endpoint_info(platform::Endpoint::Account).default_url;
}

}  // namespace morvask::net
