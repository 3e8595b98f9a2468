#pragma once
// The legacy install's "settings.ini" and "default.ini": the saved login, the zone
// directory's host and the account server's address. The install folder is passed in
// (none when no install was found), so these readers never look for it themselves.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace morvask::net {

inline constexpr const char* kSettingsFileName = "settings.ini";
inline constexpr const char* kDefaultsFileName = "default.ini";

// [username, password] from "settings.ini"; two empty texts without an install or file.
// Errors: the system's read text.
Result<std::pair<std::string, std::string>> read_saved_credentials(const std::optional<std::string>& install_folder);

// Replaces (or appends) the Username= and Password= lines of "settings.ini", storing the
// password's MD5 digest unless it is already hashed; the file is written with mode 0600.
// Errors: "Invalid username: control characters are not allowed", "Invalid password:
// control characters are not allowed" (see has_control_character), "Morvask path not
// found", the system's read or write text.
Result<void> save_credentials(const std::optional<std::string>& install_folder, const std::string& username,
                              const std::string& password, bool is_hashed);

// The rewritten text of a settings file (lines joined and ended by "\r\n").
std::string rewrite_credentials(std::string_view settings_text, std::string_view username, std::string_view stored_password);

// "http://" + the first non-empty Directory1= value + "/directory/"; none without an
// install, file or value. Errors: the system's read text.
Result<std::optional<std::string>> detect_directory_url(const std::optional<std::string>& install_folder);

// The first non-empty Accounts= value of the folder's settings (or defaults) file; none
// when there is none or the file cannot be read.
std::optional<std::string> read_account_url(const std::string& folder);

// The given folder's address, else the install's, else the built-in default (a setting
// of the endpoint table). Never fails.
std::string detect_account_url(const std::optional<std::string>& given_folder,
                               const std::optional<std::string>& install_folder);

}  // namespace morvask::net
