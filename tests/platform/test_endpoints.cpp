/*
 * Checks how service addresses are chosen and which URLs are accepted. An endpoint has a built-in
 * address that an environment variable can replace, subject to a scheme rule, and the update
 * manifest address is built on the hosted one. Because the lookups follow the environment as it
 * stands at the call, the tests set or clear the variables first through ScopedEnv. The Url tests
 * cover the parsing, origin and loopback checks by themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/endpoints.h"
#include "platform/url.h"

using namespace morvask::platform;

namespace {

// Sets an environment variable for the scope of a test.
struct ScopedEnv {
    std::string name;
    // A null value removes the variable, so a test can ask for the built-in default whatever the
    // outer environment holds. The last argument 1 makes setenv overwrite an existing value.
    ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    // The variable ends up unset, not back at an earlier value.
    ~ScopedEnv() { ::unsetenv(name.c_str()); }
};

}  // namespace

TEST(Endpoints, DefaultsAreSecureAndShaped) {
    ScopedEnv hosted("MORVASK_URL_HOSTED", nullptr);
    ScopedEnv updates("MORVASK_URL_UPDATES", nullptr);
    // Account is not in this list because its default is plain http; it has a test of its own
    // below.
    for (Endpoint id : {Endpoint::CodeApi, Endpoint::CodeArchive, Endpoint::Runtime, Endpoint::Hosted, Endpoint::Updates,
                        Endpoint::AiOpenai, Endpoint::AiGemini}) {
        ScopedEnv clear(endpoint_info(id).environment_variable, nullptr);
        auto url = endpoint_url(id);
        ASSERT_TRUE(url.ok()) << endpoint_info(id).environment_variable;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(url->rfind("https://", 0), 0u) << *url;
    }
    auto base = endpoint_url(Endpoint::Hosted);
    EXPECT_EQ(base->size(), 41u);
    EXPECT_EQ(base->back(), '/');
    EXPECT_EQ(*endpoint_url(Endpoint::Updates), *base + "storage/v1/object/public/app-updates/latest.json");
}

// An https override may name any host, while plain http is accepted for loopback hosts alone. The
// second case loses its closing slash, and 127.0.0.1.example.org is refused because it is a DNS
// name that merely begins like a loopback address.
TEST(Endpoints, OverridesFollowTheSchemeRule) {
    struct Case {
        const char* value;
        bool accepted;
        const char* expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", true, "http://127.0.0.1:8080"},
        {"http://localhost:9/api", true, "http://localhost:9/api"},
        {"http://[::1]:9", true, "http://[::1]:9"},
        {"https://mirror.example.org/api", true, "https://mirror.example.org/api"},
        {"http://mirror.example.org", false, ""},
        {"http://127.0.0.1.example.org", false, ""},
        {"ftp://127.0.0.1/", false, ""},
        {"no scheme at all", false, ""},
    };
    for (const Case& c : cases) {
        ScopedEnv env("MORVASK_URL_CODE_API", c.value);
        auto url = endpoint_url(Endpoint::CodeApi);
        EXPECT_EQ(url.ok(), c.accepted) << c.value;
        // Reading the value or the error is guarded by both flags, so a wrong verdict is reported
        // by the EXPECT above without touching the side that is absent.
        if (c.accepted && url) {
            EXPECT_EQ(*url, c.expected);
        }
        if (!c.accepted && !url) {
            EXPECT_NE(url.error().find("MORVASK_URL_CODE_API"), std::string::npos) << url.error();
        }
    }
}

TEST(Endpoints, HostedOverrideGainsItsSlashAndMovesTheUpdateManifest) {
    ScopedEnv hosted("MORVASK_URL_HOSTED", "http://127.0.0.1:5000");
    // The manifest has a variable of its own; clearing it leaves the hosted override as the source
    // of the address.
    ScopedEnv updates("MORVASK_URL_UPDATES", nullptr);
    EXPECT_EQ(*endpoint_url(Endpoint::Hosted), "http://127.0.0.1:5000/");
    EXPECT_EQ(*endpoint_url(Endpoint::Updates), "http://127.0.0.1:5000/storage/v1/object/public/app-updates/latest.json");
}

TEST(Endpoints, HostedKeyIsASettingWithItsDefault) {
    std::string built_in;
    {
        // The inner block ends before the override is set, so its unset cannot remove the new
        // value.
        ScopedEnv key("MORVASK_HOSTED_KEY", nullptr);
        built_in = hosted_publishable_key();
        EXPECT_FALSE(built_in.empty());
    }
    ScopedEnv key("MORVASK_HOSTED_KEY", "pk-local-stub");
    EXPECT_EQ(hosted_publishable_key(), "pk-local-stub");
}

TEST(Endpoints, LegacyPlainHttpServicesKeepTheirScheme) {
    ScopedEnv account("MORVASK_URL_ACCOUNT", nullptr);
    auto url = endpoint_url(Endpoint::Account);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->rfind("http://", 0), 0u);
    // The last five characters are the colon and the port, so no slash follows them.
    EXPECT_EQ(url->substr(url->size() - 5), ":1010");
}

TEST(Endpoints, DownloadsNeedHttpsUnlessTheTestSettingAllowsALoopbackStub) {
    {
        ScopedEnv setting("MORVASK_TEST_LOOPBACK_HTTP", nullptr);
        EXPECT_TRUE(check_download_url("https://example.org/a.zip").ok());
        EXPECT_FALSE(check_download_url("http://127.0.0.1:1/a.zip").ok());
    }
    // The setting opens plain http for loopback hosts only: other hosts and the file scheme stay
    // refused.
    ScopedEnv setting("MORVASK_TEST_LOOPBACK_HTTP", "1");
    EXPECT_TRUE(check_download_url("http://127.0.0.1:1/a.zip").ok());
    EXPECT_FALSE(check_download_url("http://example.org/a.zip").ok());
    EXPECT_FALSE(check_download_url("file:///etc/passwd").ok());
}

TEST(Url, OriginComparisonUsesTheParsedParts) {
    auto base = parse_url("https://abc.supabase.co/");
    ASSERT_TRUE(base.ok());
    struct Case {
        const char* url;
        bool same;
    };
    const Case cases[] = {
        {"https://abc.supabase.co/rest/v1/x", true},
        {"https://ABC.supabase.co/rest/v1/x", true},
        {"https://abc.supabase.co:443/rest", true},
        {"https://abc.supabase.co:444/rest", false},
        {"http://abc.supabase.co/rest", false},
        {"https://abc.supabase.co.evil.org/rest", false},
        {"https://abc.supabase.co@evil.org/rest", false},
        {"https://evil.org/https://abc.supabase.co/", false},
    };
    for (const Case& c : cases) {
        auto parsed = parse_url(c.url);
        // Each case has to parse, so a false below comes from the comparison and not from a bad
        // URL.
        ASSERT_TRUE(parsed.ok()) << c.url;
        EXPECT_EQ(same_origin(*base, *parsed), c.same) << c.url;
    }
    EXPECT_FALSE(parse_url("/relative/path").ok());
}

TEST(Url, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "[::1]"}) EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"128.0.0.1", "127.0.0", "127.0.0.1.nip.io", "localhost.example", "10.0.0.1"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}
