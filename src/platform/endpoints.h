#pragma once
// The addresses of the outside services, each with its default and an environment variable
// that overrides it (tests point every service at a stub on 127.0.0.1).

#include <string>
#include <string_view>

#include "base/result.h"

namespace morvask::platform {

enum class Endpoint {
    CodeApi,      // MORVASK_URL_CODE_API: the code-hosting REST API base
    CodeArchive,  // MORVASK_URL_CODE_ARCHIVE: the code-hosting web site (repository archives, release downloads)
    Runtime,      // MORVASK_URL_RUNTIME: the runtime vendor's download base
    Directory,    // MORVASK_URL_DIRECTORY: the legacy zone directory
    Account,      // MORVASK_URL_ACCOUNT: the legacy account server
    Hosted,       // MORVASK_URL_HOSTED: the hosted back end's base, ending in "/"
    Updates,      // MORVASK_URL_UPDATES: the update manifest
    AiOpenai,     // MORVASK_URL_AI_OPENAI: the OpenAI image service's API base
    AiGemini,     // MORVASK_URL_AI_GEMINI: the Gemini image service's API base
};

struct EndpointInfo {
    Endpoint id;
    const char* environment_variable;
    const char* default_url;
    // The legacy game services speak plain HTTP to their own hosts.
    bool plain_http_service;
};

const EndpointInfo& endpoint_info(Endpoint id);

// The endpoint's address: the environment's value when set and not empty, else the default;
// without a trailing "/" except for Hosted, which always ends in "/". The Updates default
// follows Hosted. An address that breaks the scheme rule of check_service_url is an error
// naming the variable, so a mistyped override never falls back to the real service.
Result<std::string> endpoint_url(Endpoint id);

// A service address is https://, or http:// for a loopback host (a local stub); a plain
// HTTP service may also use http:// anywhere. The error says which rule failed.
Result<void> check_service_url(std::string_view url, bool plain_http_service = false);

// The hosted back end's publishable key (a build setting; MORVASK_HOSTED_KEY overrides it).
// It is public by design: the front end sends it with every hosted call.
std::string hosted_publishable_key();

// The test-only setting MORVASK_TEST_LOOPBACK_HTTP=1: downloads from addresses that come
// from outside (release assets, redirects) may then use http:// to a loopback host.
// Without it they must be https://.
bool loopback_http_allowed();

// An address that came from outside (a release asset, a user's download URL): https://,
// or http:// to a loopback host under the test-only setting.
Result<void> check_download_url(std::string_view url);

}  // namespace morvask::platform
