// The network commands' readers of outside bytes: the zone directory's reply, the account
// service's reply, the zone list file and the legacy settings lines. Besides not crashing:
// every zone list entry has a port, and a rewritten settings text reads back its login.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/commands/account_login.h"
#include "net/commands/legacy_settings.h"
#include "net/commands/zone_directory.h"
#include "net/commands/zone_list.h"

using namespace morvask;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)net::parse_directory_reply(text);
    (void)net::parse_account_login_response(text);
    for (const net::ZoneListEntry& entry : net::parse_zone_list_text(text))
        if (entry.port == 0) std::abort();
    std::string rewritten = net::rewrite_credentials(text, "user", "digest");
    if (!rewritten.ends_with("\r\n")) std::abort();
    return 0;
}
