// Account login against a local HTTP stub: the body it posts, the reply record and the
// error text of each status; the password never reaches a log line.

#include <gtest/gtest.h>

#include "net/commands/account_login.h"
#include "support/http_stub.h"

using namespace morvask;
using morvask::testing::HttpStub;
using morvask::testing::StubRequest;
using morvask::testing::StubResponse;

namespace {

constexpr const char* kKnownUser = "pilot";
constexpr const char* kKnownPassword = "s3cret";

// Answers like the account service: a ticket for the known user and password, 404 else.
StubResponse account_service(const StubRequest& request) {
    // The stub compares dumped text, not parsed values, so the key order and spacing of the posted
    // body must match this object's dump exactly.
    Json expected = Json{{"PasswordHash", net::md5_hex(kKnownPassword)}, {"Username", kKnownUser}};
    if (request.method != "POST" || request.header("Content-Type") != "application/json")
        return StubResponse::text(400, "Bad Request", "");
    if (request.body != expected.dump()) return StubResponse::text(404, "Not Found", "x");
    // Email and both dates are left out and an unknown Extra is added: the login must turn the
    // absent fields into null and ignore the surplus one.
    return StubResponse::json(R"({"Username":"pilot","TicketId":"T-1","Permission":2,"Extra":[1]})");
}

// With hashed false the password is plain text and is digested before sending; with true it
// already is the digest.
Result<net::AccountLoginResponse> login(const HttpStub& stub, const std::string& user, const std::string& password,
                                        bool hashed = false) {
    return net::account_login({stub.url("/login"), user, password, hashed});
}

TEST(AccountLogin, DigestAndBody) {
    EXPECT_EQ(net::md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The body builder takes both values as they are: the blank after Bob stays and AB is not
    // hashed again.
    EXPECT_EQ(net::account_login_body("Bob ", "AB"), R"({"PasswordHash":"AB","Username":"Bob "})");
}

TEST(AccountLogin, KnownUserGetsATicketAndOthersTheServiceText) {
    HttpStub stub;
    stub.route("/login", account_service);
    ::testing::internal::CaptureStderr();
    // Stderr is captured around this one call, so the log checks below see just the lines of a
    // successful login.
    auto ok = login(stub, kKnownUser, kKnownPassword);
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(net::account_login_response_to_json(*ok).dump(),
              R"({"username":"pilot","email":null,"ticket_id":"T-1","date_created":null,"last_accessed":null,"permission":2})");
    EXPECT_NE(log.find("[AccountLogin] POST " + stub.url("/login") + " user=pilot"), std::string::npos) << log;
    EXPECT_NE(log.find("[AccountLogin] Response status: 200 OK"), std::string::npos) << log;
    EXPECT_EQ(log.find(kKnownPassword), std::string::npos);
    // Looking for the first eight hex digits also catches a digest that was logged in shortened
    // form.
    EXPECT_EQ(log.find(net::md5_hex(kKnownPassword).substr(0, 8)), std::string::npos);

    EXPECT_TRUE(login(stub, kKnownUser, net::md5_hex(kKnownPassword), true));  // already hashed: sent as is
    // The wrong password gives another digest, so the stub answers 404 with the body x, which ends
    // up in the parentheses.
    EXPECT_EQ(login(stub, kKnownUser, "wrong").error(), "Invalid username or password (x)");
}

TEST(AccountLogin, StatusTexts) {
    struct Case {
        int status;
        const char* reason;
        const char* body;
        const char* error;
    };
    // Whether parentheses appear depends on the raw body, and what they hold on the trimmed one:
    // an empty body adds nothing, while the blank body of the 503 case still adds "()". The 599
    // case sends the reason Odd but expects the unknown marker, so the text follows the status
    // number and not the server's reason.
    const Case cases[] = {
        {404, "Not Found", "", "Invalid username or password"},
        {400, "Bad Request", "\n\n  short text \n\n", "Malformed login data (short text)"},
        {500, "Internal Server Error", "", "Account server error (500 Internal Server Error)"},
        {503, "Service Unavailable", "  \n ", "Account server error (503 Service Unavailable) ()"},
        {599, "Odd", "", "Account server error (599 <unknown status code>)"},
    };
    for (const Case& c : cases) {
        HttpStub stub;
        stub.route("/login", StubResponse::text(c.status, c.reason, c.body));
        auto result = login(stub, "u", "p");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST(AccountLogin, ReplyParsing) {
    struct Case {
        const char* body;
        const char* error_part;  // nullptr: parses
    };
    // A reply may be an object, with either spelling of a key, or an array read by position. Both
    // spellings of one key together count as a duplicate, and a missing field is reported under
    // its snake_case name.
    const Case cases[] = {
        {R"({"username":"a","ticket_id":"t","email":null})", nullptr},
        {R"(["a","e","t",null,null,5])", nullptr},
        {R"({"username":"a","Username":"b","TicketId":"t"})", "duplicate field `username`"},
        {R"({"Username":"a"})", "missing field `ticket_id`"},
        {R"({"Username":"a","TicketId":"t","permission":"2"})", "i32"},
        {R"({"Username":"a","TicketId":"t"} x)", ""},
    };
    for (const Case& c : cases) {
        HttpStub stub;
        stub.route("/login", StubResponse::json(c.body));
        auto result = login(stub, "u", "p");
        if (!c.error_part) {
            EXPECT_TRUE(result) << c.body << ": " << result.error();
            continue;
        }
        ASSERT_FALSE(result) << c.body;
        EXPECT_TRUE(result.error().starts_with("Failed to parse response: ")) << result.error();
        // An empty error_part is found in any text, so the case with trailing text checks just the
        // prefix and the quoted body.
        EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
        EXPECT_TRUE(result.error().ends_with(std::string(" (body: ") + c.body + ")")) << result.error();
    }
}

// The digest goes again only to the origin it was meant for: a 307 or 308 to another origin
// fails, a 302 there arrives as a GET without body, a redirect on the same origin is followed.
TEST(AccountLogin, RedirectsNeverCarryTheDigestToAnotherOrigin) {
    struct Case {
        int status;
        bool same_origin;
        const char* outcome;  // "ok", or the start of the error text
    };
    // The 302 case gets past the redirect, but the bodiless GET fails the stub's method check and
    // comes back as 400, hence the malformed data text.
    const Case cases[] = {
        {307, false, "Account server connection failed: refused to send the request body to another origin: "},
        {308, false, "Account server connection failed: refused to send the request body to another origin: "},
        {302, false, "Malformed login data"},
        {307, true, "ok"},
        {308, true, "ok"},
    };
    for (const Case& c : cases) {
        HttpStub first, other;
        first.route("/login", account_service);
        other.route("/login", account_service);
        const HttpStub& target = c.same_origin ? first : other;
        // The first stub serves both the redirect and a working login, so the same-origin cases
        // can finish there.
        first.route("/old", StubResponse::redirect(c.status, target.url("/login")));
        auto result = net::account_login({first.url("/old"), kKnownUser, kKnownPassword, false});
        if (std::string(c.outcome) == "ok") {
            EXPECT_TRUE(result) << c.status << ": " << result.error();
        } else {
            ASSERT_FALSE(result) << c.status;
            EXPECT_TRUE(result.error().starts_with(c.outcome)) << c.status << ": " << result.error();
        }
        // In the 302 case this looks at the GET that did arrive; in the same-origin cases nothing
        // is sent to the other stub and the loop has no work.
        for (const StubRequest& seen : other.requests())
            EXPECT_EQ(seen.body.find(net::md5_hex(kKnownPassword)), std::string::npos) << c.status;
    }
}

TEST(AccountLogin, UnreachableServiceIsAConnectionFailure) {
    uint16_t port;
    {
        // The stub lives just for this block, which leaves a port number that was valid a moment
        // ago and is expected to have no listener.
        HttpStub stub;
        port = stub.port();
    }
    auto result = net::account_login({"http://127.0.0.1:" + std::to_string(port) + "/", "u", "p", false});
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Account server connection failed: ")) << result.error();
    // A URL that cannot be used is reported with the same prefix as a refused connection.
    EXPECT_TRUE(net::account_login({"not a url", "u", "p", false}).error().starts_with("Account server connection failed: "));
}

}  // namespace
