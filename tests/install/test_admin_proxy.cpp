/*
 * Checks how service keys are kept in files under a data folder, and how HTTP requests are
 * forwarded to the one configured host. The key tests save and load through the functions and also
 * look at the files directly. The proxy tests set MORVASK_URL_HOSTED to a local stub server before
 * fetching, then compare what the stub received with what the caller got back. The last test calls
 * the text decoder on raw bytes, with no server involved.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "install/admin_proxy.h"
#include "support/test_files.h"
#include "support/http_stub.h"

using namespace morvask;
using namespace morvask::install;
using morvask::testing::HttpStub;
using morvask::testing::read_text;
using morvask::testing::ScopedEnv;
using morvask::testing::StubRequest;
using morvask::testing::StubResponse;
using morvask::testing::TempFolder;
using morvask::testing::write_text;
namespace fs = std::filesystem;

TEST(AdminKey, SavedTrimmedPrivateAndForgotten) {
    TempFolder temp;
    Result<fs::path> data = temp.path / "data";
    // A key that was never saved loads as an empty string, not as an error.
    EXPECT_EQ(*admin_key_load(data), "");
    ASSERT_TRUE(admin_key_save(data, "  service-key-123 \n").ok());
    EXPECT_EQ(read_text(temp.path / "data" / "admin_service.key"), "service-key-123");
    struct stat info{};
    ASSERT_EQ(::stat((temp.path / "data" / "admin_service.key").c_str(), &info), 0);
    // The mask drops the file type bits; what remains must let the owner read and write and give
    // nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(*admin_key_load(data), "service-key-123");

    // Written around admin_key_save, so the trimming seen here is done by the load itself.
    write_text(temp.path / "data" / "admin_service.key", "\tplain-from-older-version\r\n");
    EXPECT_EQ(*admin_key_load(data), "plain-from-older-version");

    // A key that is blank after trimming removes the file, and doing so again with no file present
    // still succeeds.
    ASSERT_TRUE(admin_key_save(data, "   ").ok());
    EXPECT_FALSE(fs::exists(temp.path / "data" / "admin_service.key"));
    EXPECT_EQ(*admin_key_load(data), "");
    EXPECT_TRUE(admin_key_save(data, "").ok());

    // A data folder that could not be determined is handed in as an error, and its message comes
    // back unchanged.
    Result<fs::path> unknown = make_error("unknown path");
    EXPECT_EQ(admin_key_load(unknown).error(), "unknown path");
}

TEST(AiKeys, EachServiceKeepsItsOwnFileBesideTheAdminKey) {
    TempFolder temp;
    Result<fs::path> data = temp.path / "data";
    ASSERT_TRUE(admin_key_save(data, "admin-secret").ok());
    ASSERT_TRUE(ai_key_save(data, "openai", "  sk-openai \n").ok());
    ASSERT_TRUE(ai_key_save(data, "gemini", "gm-key").ok());

    EXPECT_EQ(read_text(temp.path / "data" / "openai_api.key"), "sk-openai");
    EXPECT_EQ(read_text(temp.path / "data" / "gemini_api.key"), "gm-key");
    struct stat info{};
    ASSERT_EQ(::stat((temp.path / "data" / "openai_api.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(*ai_key_load(data, "openai"), "sk-openai");
    EXPECT_EQ(*ai_key_load(data, "gemini"), "gm-key");

    // Clearing one service's key must leave the other service's file and the admin key as they
    // were.
    ASSERT_TRUE(ai_key_save(data, "openai", " ").ok());
    EXPECT_FALSE(fs::exists(temp.path / "data" / "openai_api.key"));
    EXPECT_EQ(*ai_key_load(data, "openai"), "");
    EXPECT_EQ(*ai_key_load(data, "gemini"), "gm-key");
    EXPECT_EQ(*admin_key_load(data), "admin-secret");

    // Names are matched exactly, including case. If the name went straight into the file name,
    // "../admin_service" could lead out of the folder, so both load and save refuse it.
    for (const char* service : {"", "OpenAI", "admin", "../admin_service"}) {
        auto loaded = ai_key_load(data, service);
        ASSERT_FALSE(loaded.ok()) << service;
        EXPECT_NE(loaded.error().find("unknown AI service"), std::string::npos) << loaded.error();
        EXPECT_FALSE(ai_key_save(data, service, "x").ok()) << service;
    }
    EXPECT_EQ(*admin_key_load(data), "admin-secret");
}

TEST(AdminProxy, RefusesEverythingOutsideTheProjectWithoutConnecting) {
    HttpStub stub;
    ScopedEnv hosted("MORVASK_URL_HOSTED", stub.base() + "/");
    const std::string base = stub.base() + "/";
    const std::string host_port = "127.0.0.1:" + std::to_string(stub.port());
    // Spellings that could reach the same server are refused too, such as localhost or an
    // upper-case scheme. Others carry the allowed address in the wrong place: before an @, in the
    // query, or without its final slash.
    const std::string refusals[] = {
        "http://localhost:" + std::to_string(stub.port()) + "/rest/v1/x",
        "https://" + host_port + "/rest/v1/x",
        "HTTP://" + host_port + "/rest/v1/x",
        "http://127.0.0.1:" + std::to_string(stub.port() + 1 == 0 ? 1 : stub.port() + 1) + "/rest/v1/x",
        "http://127.0.0.1@evil.example/" + host_port + "/",
        "https://evil.example/?u=" + base,
        base.substr(0, base.size() - 1),
        "",
    };
    for (const std::string& url : refusals) {
        auto result = admin_supabase_fetch(url, "GET", {}, std::nullopt);
        ASSERT_FALSE(result.ok()) << url;
        EXPECT_EQ(result.error(), "admin_supabase_fetch: URL outside the Supabase project host") << url;
    }
    // The URL is allowed here, so it is the method that gets refused, also before a request is
    // sent.
    EXPECT_EQ(admin_supabase_fetch(base + "rest/v1/x", "HEAD", {}, std::nullopt).error(),
              "admin_supabase_fetch: unsupported method HEAD");
    EXPECT_EQ(stub.request_count(), 0u);
}

TEST(AdminProxy, PassesRequestsAndAnswersThrough) {
    HttpStub stub;
    ScopedEnv hosted("MORVASK_URL_HOSTED", stub.base() + "/");
    // A 409 is an answer to pass on, so the fetch succeeds and the status travels in the result.
    stub.route("/rest/v1/allowlist", [](const StubRequest&) { return StubResponse::text(409, "Conflict", R"({"code":"23505"})"); });
    stub.route("/rest/v1/latin", [](const StubRequest&) {
        StubResponse r = StubResponse::text(200, "OK", "caf\xe9");
        r.headers.push_back({"Content-Type", "text/plain; charset=ISO-8859-1"});
        return r;
    });
    stub.route("/rest/v1/bom", StubResponse::text(200, "OK", "\xEF\xBB\xBFok\xff"));

    auto conflict = admin_supabase_fetch(stub.url("/rest/v1/allowlist"), "patch", {{"apikey", "k"}, {"Authorization", "Bearer k"}},
                                         std::string(R"({"a":1})"));
    ASSERT_TRUE(conflict.ok()) << conflict.error();
    // The body stays a string with its quotes escaped; it is not parsed into nested JSON.
    EXPECT_EQ(json_encode(*conflict).dump(), R"({"status":409,"body":"{\"code\":\"23505\"}"})");
    StubRequest sent = stub.requests().back();
    // The caller wrote the method as "patch"; it is sent in upper case.
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.body, R"({"a":1})");
    EXPECT_EQ(sent.header("apikey"), "k");
    // No Content-Type is made up for the body when the caller gives none.
    EXPECT_FALSE(sent.header("Content-Type"));

    // Byte E9 is é in ISO-8859-1 and becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ(admin_supabase_fetch(stub.url("/rest/v1/latin"), "GET", {}, std::nullopt)->body, "caf\xc3\xa9");
    // The byte order mark is dropped, and the invalid byte FF turns into the replacement
    // character, EF BF BD.
    EXPECT_EQ(admin_supabase_fetch(stub.url("/rest/v1/bom"), "GET", {}, std::nullopt)->body, "ok\xef\xbf\xbd");
    EXPECT_EQ(stub.requests().back().body, "");

    stub.stop();
    EXPECT_EQ(admin_supabase_fetch(stub.url("/rest/v1/x"), "GET", {}, std::nullopt).error().rfind("request failed: ", 0), 0u);
}

TEST(AdminProxy, ResponseTextDecoding) {
    // The length is given because the text contains zero bytes that would otherwise end it. The
    // byte order mark selects UTF-16, low byte first here and high byte first in the next check.
    EXPECT_EQ(decode_response_text(std::string("\xFF\xFEh\0i\0", 6), std::nullopt), "hi");
    EXPECT_EQ(decode_response_text(std::string("\xFE\xFF\0h\0i", 6), std::nullopt), "hi");
    EXPECT_EQ(decode_response_text("plain", std::string("text/plain; charset=\"nonsense-charset\"")), "plain");
    // 0x80 is the euro sign in windows-1252, written in UTF-8 as E2 82 AC.
    EXPECT_EQ(decode_response_text("\x80", std::string("text/plain; charset=windows-1252")), "\xe2\x82\xac");
}
