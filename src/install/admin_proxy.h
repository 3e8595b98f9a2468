#pragma once
// The administrator's service key for the hosted back end, kept for the user in
// "admin_service.key" (mode 0600) in the application data folder, the user's AI service keys
// kept the same way, and the pass-through of the admin view's requests to that back end,
// limited to the configured project.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "base/json.h"
#include "base/result.h"

namespace morvask::install {

inline constexpr const char* kAdminKeyFile = "admin_service.key";

struct AdminFetchResponse {
    uint16_t status = 0;
    std::string body;

    static constexpr auto json_fields = std::tuple{
        field("status", &AdminFetchResponse::status),
        field("body", &AdminFetchResponse::body),
    };
};

// The data folder (created when missing) joined with the key file's name.
Result<std::filesystem::path> admin_key_path(const Result<std::filesystem::path>& app_data_dir);

// The stored key, trimmed; "" when none is stored or it cannot be read.
Result<std::string> admin_key_load(const Result<std::filesystem::path>& app_data_dir);

// Stores the trimmed key; an empty one removes the file.
Result<void> admin_key_save(const Result<std::filesystem::path>& app_data_dir, const std::string& key);

inline constexpr const char* kOpenaiKeyFile = "openai_api.key";
inline constexpr const char* kGeminiKeyFile = "gemini_api.key";

// The user's own key of an AI image service ("openai" or "gemini"), kept beside the admin key
// with the same rules; another service name is an error.
Result<std::string> ai_key_load(const Result<std::filesystem::path>& app_data_dir, const std::string& service);
Result<void> ai_key_save(const Result<std::filesystem::path>& app_data_dir, const std::string& service,
                         const std::string& key);

// Sends one request to the hosted back end (the endpoint table's Hosted base). The URL must
// begin with the base and have its scheme, host and port.
Result<AdminFetchResponse> admin_supabase_fetch(const std::string& url, const std::string& method,
                                                const std::map<std::string, std::string>& headers,
                                                const std::optional<std::string>& body);

// A response body as UTF-8: a byte-order mark wins, else the charset named in the content
// type, else UTF-8; malformed sequences become U+FFFD.
std::string decode_response_text(std::string_view body, const std::optional<std::string>& content_type);

}  // namespace morvask::install
