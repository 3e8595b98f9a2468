// The shell without a web view: the router and the capability check, event routes, the
// embedded-file table, the loopback backend's helpers, the IPC heartbeat and the async
// runtime's pools.

#include <gtest/gtest.h>
#include <brotli/encode.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <optional>

#include "app/command_table.h"
#include "app/diagnostics.h"
#include "shell/async_runtime.h"
#include "shell/capability.h"
#include "shell/embedded_files.h"
#include "shell/events.h"
#include "shell/loopback.h"
#include "shell/plugins.h"
#include "shell/shell_app.h"

using namespace morvask;
using namespace morvask::shell;
namespace fs = std::filesystem;

namespace {

// One emit call, copied out of the caller's string views so that a test can read it after the call
// has returned. An empty label marks an emission to every window.
struct Emitted {
    std::string label, event, payload;
};

// Records emissions; windows exist until told otherwise.
class RecordingSink : public EventSink {
public:
    // Stores the emission before looking at the limit, so the one that reaches it still counts and
    // still returns true. With fail_after at 5 the fifth entry is kept, and after that
    // window_exists answers false.
    bool emit(std::string_view label, std::string_view event, const std::string& payload) override {
        // Handlers and the heartbeat can emit from other threads. Tests that read the list without
        // this lock do so after drain, or after the emitting function has returned on their own
        // thread.
        std::lock_guard guard(mutex);
        list.push_back({std::string(label), std::string(event), payload});
        if (fail_after && list.size() >= *fail_after) window_open = false;
        return true;
    }
    // Ignores the label: one flag answers for all windows. The count goes up under the lock before
    // the notification, so a test waiting on the condition variable can tell that another thread
    // has asked.
    bool window_exists(std::string_view) override {
        std::lock_guard guard(mutex);
        ++existence_checks;
        checked.notify_all();
        return window_open;
    }
    std::condition_variable checked;
    int existence_checks = 0;
    std::mutex mutex;
    std::vector<Emitted> list;
    // Left unset, there is no limit and window_open changes only when a test sets it.
    std::optional<size_t> fail_after;
    bool window_open = true;
};

// Keeps a list instead of one value, so a request answered twice shows up as two entries and one
// left unanswered as none.
struct Answers {
    std::mutex mutex;
    std::vector<Answer> list;
};

// The callback holds a reference to the answers, so they must outlive the responder and whoever
// still shares it. The lock is there because an answer may come from a runtime thread.
std::shared_ptr<Responder> responder_into(Answers& answers) {
    return std::make_shared<Responder>([&answers](Answer a) {
        std::lock_guard guard(answers.mutex);
        answers.list.push_back(std::move(a));
    });
}

// Uses the real command table and capability, and swaps in the recording sink once the app is
// built. That must happen before the first routed call, or its emissions would miss the list. The
// caller keeps its own share of the sink to read it.
ShellApp build_app(std::shared_ptr<RecordingSink> sink) {
    ShellBuilder builder;
    builder.invoke_handler(app::build_command_table());
    ShellApp app = builder.build(ShellConfig{}, app_capability());
    app.core->events = std::move(sink);
    return app;
}

// Turns an asynchronous command into a plain function call: route the request, wait for the
// runtime to finish, then return the single answer. The label is the window the call claims to
// come from.
Answer call(const ShellApp& app, const std::string& name, const std::string& json, const std::string& label = "main") {
    Answers answers;
    Request request{name, RequestBody::json(json), WindowRef{label, app.handle()}, responder_into(answers)};
    app.route(request);
    // Gives up the local share of the responder, so this function does not keep it alive while the
    // runtime drains.
    request.responder.reset();
    // Must come before the list is read and before this function returns: the answers live on this
    // stack frame, and a handler still running would write into them after they are gone.
    app.core->runtime->drain();
    EXPECT_EQ(answers.list.size(), 1u) << name;
    // The EXPECT above records a failure but does not stop, and front() on an empty list is
    // undefined, so a missing answer becomes a default one.
    return answers.list.empty() ? Answer{} : answers.list.front();
}

}  // namespace

// ---- router -----------------------------------------------------------------------------

TEST(Router, SendsEachCallWhereItBelongsAndAnswersUnknownNames) {
    auto sink = std::make_shared<RecordingSink>();
    ShellApp app = build_app(sink);
    struct Case {
        std::string name, label, body;
        AnswerKind kind;
        std::string json;
    };
    // Three refusals are told apart here: a window no capability covers, a command the capability
    // does not grant, and a name with no handler. Application commands such as debug_log also
    // answer a window the capability does not list, while plugin commands do not. Names are case
    // sensitive, and listen answers with the handler id it was given.
    const Case cases[] = {
        {"debug_log", "main", R"({"msg":"router line"})", AnswerKind::json, "null"},
        {"debug_log", "some-other-window", R"({"msg":"router line"})", AnswerKind::json, "null"},
        {"NOPE", "main", "{}", AnswerKind::error, R"("Command NOPE not found")"},
        {"Debug_log", "main", "{}", AnswerKind::error, R"("Command Debug_log not found")"},
        {"plugin:event|listen", "main", R"({"event":"tick","handler":7})", AnswerKind::json, "7"},
        {"plugin:event|listen", "ipctest", R"({"event":"tick","handler":8})", AnswerKind::json, "8"},
        {"plugin:event|listen", "stranger", R"({"event":"tick","handler":9})", AnswerKind::error,
         R"("plugin:event|listen not allowed on window \"stranger\": no capability applies to it")"},
        {"plugin:fs|size", "main", "{}", AnswerKind::error,
         R"("plugin:fs|size not allowed: the capability does not grant it")"},
        {"plugin:opener|open_path", "main", "{}", AnswerKind::error,
         R"("plugin:opener|open_path not allowed: the capability does not grant it")"},
        {"plugin:menu|append", "main", "{}", AnswerKind::error, R"("Command plugin:menu|append not found")"},
        {"plugin:event|listen", "main", R"({"event":"bad name!","handler":1})", AnswerKind::error,
         R"("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`: bad name!")"},
    };
    // The cases share one app, so the routes made by the successful listen calls are still there
    // for the checks after the loop.
    for (const Case& c : cases) {
        Answer a = call(app, c.name, c.body, c.label);
        EXPECT_EQ(a.kind, c.kind) << c.name << " from " << c.label;
        EXPECT_EQ(a.json, c.json) << c.name << " from " << c.label;
    }
    EXPECT_TRUE(app.services->routes.listens("main", "tick"));
    // The refused listen call must not leave a route behind; an error answer alone would not show
    // that.
    EXPECT_FALSE(app.services->routes.listens("stranger", "tick"));
}

TEST(Router, EventsReachOnlyWindowsThatListenAndEmitToPicksOneWindow) {
    auto sink = std::make_shared<RecordingSink>();
    ShellApp app = build_app(sink);
    EventRoutes& routes = app.services->routes;
    routes.listen("main", "probe", 1);
    routes.listen("palette", "probe", 2);
    routes.listen("palette", "other", 3);
    // An empty target asks for every window that listens to the event. A label narrows the result
    // to that window, and gives nothing when the window has no listener for it, as with minimap.
    EXPECT_EQ(routes.targets("", "probe"), (std::vector<std::string>{"main", "palette"}));
    EXPECT_EQ(routes.targets("palette", "probe"), (std::vector<std::string>{"palette"}));
    EXPECT_TRUE(routes.targets("minimap", "probe").empty());

    // The target may be a bare label or an object with a label. The second call leaves out the
    // payload, which then goes out as JSON null.
    EXPECT_EQ(call(app, "plugin:event|emit_to", R"({"target":"palette","event":"probe","payload":{"n":1}})").json,
              "null");
    EXPECT_EQ(call(app, "plugin:event|emit_to", R"({"target":{"kind":"WebviewWindow","label":"main"},"event":"probe"})")
                  .json,
              "null");
    EXPECT_EQ(call(app, "plugin:event|emit", R"({"event":"probe","payload":[1,2]})").json, "null");
    // Stops the test on a wrong count, since the lines below index the list. It also shows that
    // emit makes one emission with an empty label, not one for each listener: two emit_to calls
    // and one emit give three.
    ASSERT_EQ(sink->list.size(), 3u);
    EXPECT_EQ(sink->list[0].label, "palette");
    EXPECT_EQ(sink->list[0].payload, R"({"n":1})");
    EXPECT_EQ(sink->list[1].label, "main");
    EXPECT_EQ(sink->list[1].payload, "null");
    EXPECT_EQ(sink->list[2].label, "");
    EXPECT_EQ(sink->list[2].payload, "[1,2]");

    // Takes away handler 2 only. The palette still listens to \"other\" with handler 3, but that
    // does not make it a target for \"probe\".
    routes.unlisten("palette", "probe", 2);
    EXPECT_EQ(routes.targets("", "probe"), (std::vector<std::string>{"main"}));
    // Closing a window must drop its routes, or later events would still be aimed at it. Main was
    // the last listener for \"probe\", so the target list becomes empty.
    app.window_event("main", {WindowEventKind::destroyed, Json::object()});
    EXPECT_TRUE(routes.targets("", "probe").empty());
    // The payload is already JSON text and goes in as it is; quoting it would hand the page a
    // string instead of an array.
    EXPECT_EQ(event_message("a-b", "[1]"), R"({"event":"a-b","payload":[1]})");
}

// ---- capability -------------------------------------------------------------------------

TEST(Capability, GrantsTheListedCommandsToTheFiveWindowsOnly) {
    const Capability& c = app_capability();
    // Pins the exact size of the grant, so adding or removing a command also means changing this
    // number.
    EXPECT_EQ(c.commands.size(), 133u);
    for (const char* label : {"main", "palette", "minimap", "bot-host", "ipctest"})
        EXPECT_TRUE(check_plugin_command(c, label, "plugin:dialog|open").ok()) << label;
    // Labels match as a whole and by case: a longer name, another capital, an empty label or a
    // lost hyphen is enough to be refused.
    for (const char* label : {"mainx", "Main", "", "bothost", "botinspect"})
        EXPECT_FALSE(check_plugin_command(c, label, "plugin:dialog|open").ok()) << label;
    // A grant covers one command, not its whole plugin: set_focus and open_url pass below while
    // show and open_path fail here. The capital in \"Open\" is enough to miss the granted name.
    for (const char* name : {"plugin:fs|size", "plugin:opener|open_path", "plugin:window|show", "plugin:dialog|Open"})
        EXPECT_FALSE(check_plugin_command(c, "main", name).ok()) << name;
    for (const char* name : {"plugin:fs|read_file", "plugin:opener|open_url", "plugin:window|set_focus",
                             "plugin:webview|create_webview_window", "plugin:process|restart", "plugin:app|version"})
        EXPECT_TRUE(check_plugin_command(c, "main", name).ok()) << name;
}

TEST(Capability, PathPatterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {"**", "/", true},
        {"**", "/etc/passwd", true},
        {"/home/u/*", "/home/u/a.txt", true},
        {"/home/u/*", "/home/u/d/a.txt", false},
        {"/home/u/*", "/home/u", false},
        {"/home/u", "/home/u", true},
        {"/home/u/**", "/home/u/d/e/f", true},
        {"/home/u/**", "/home/u", true},
        {"/home/u/**", "/home/uv/x", false},
        {"/home/u/*.png", "/home/u/a.png", true},
        {"/home/u/?.png", "/home/u/ab.png", false},
        {"C:/**", "/home/u/a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(path_pattern_matches(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
}

// Builds a real folder tree, because the scope check follows links on disk. Only home is allowed;
// secret lies beside it and can be reached from home through a folder link and a file link.
class ScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/morvask-scope-XXXXXX";
        root = fs::path(mkdtemp(pattern));
        fs::create_directories(root / "home" / "docs");
        fs::create_directories(root / "secret");
        std::ofstream(root / "home" / "docs" / "a.txt") << "a";
        std::ofstream(root / "secret" / "key") << "k";
        fs::create_directory_symlink(root / "secret", root / "home" / "link-out");
        fs::create_symlink(root / "secret" / "key", root / "home" / "key-link");
        // $HOME in the patterns below means this folder, so the result does not depend on the
        // user's own home.
        bases.home = root / "home";
        bases.temp = root / "tmp";
        scope.allow = {"$HOME/**"};
        // Lies inside the allowed tree on purpose: docs/private.txt matches both lists, and the
        // denial has to win.
        scope.deny = {"$HOME/docs/private*"};
    }
    // remove_all deletes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    ScopeBases bases;
    PathScope scope;
};

TEST_F(ScopeTest, PathsAreCheckedAfterCanonicalisation) {
    EXPECT_TRUE(check_path_scope(scope, bases, root / "home" / "docs" / "a.txt").ok());
    // A file that does not exist yet must pass too, or nothing new could be written; the check
    // cannot demand that the last part exists.
    EXPECT_TRUE(check_path_scope(scope, bases, root / "home" / "docs" / "new-file.txt").ok());
    EXPECT_TRUE(check_path_scope(scope, bases, root / "home").ok());
    // On success the result is the resolved path, with \"docs/..\" folded away, and not the text
    // that was passed in.
    EXPECT_EQ(*check_path_scope(scope, bases, root / "home" / "docs" / ".." / "docs" / "a.txt"),
              root / "home" / "docs" / "a.txt");

    // Ways out of the scope: directly, through \"..\", through either link, and through a link to
    // a file that does not exist yet. The rest are a denied name inside home, a relative path and
    // an empty one.
    for (fs::path outside : {root / "secret" / "key", root / "home" / ".." / "secret" / "key",
                             root / "home" / "link-out" / "key", root / "home" / "key-link",
                             root / "home" / "link-out" / "not-yet", root / "home" / "docs" / "private.txt",
                             fs::path("relative/path"), fs::path()}) {
        Result<fs::path> r = check_path_scope(scope, bases, outside);
        EXPECT_FALSE(r.ok()) << outside;
        // EXPECT_FALSE does not end the round, so the error is read only when there is one.
        if (!r.ok()) {
            // rfind with position 0 can match only at the start, so a result of 0 means the
            // message begins with this prefix.
            EXPECT_EQ(r.error().rfind("forbidden path: ", 0), 0u) << r.error();
        }
    }
}

TEST_F(ScopeTest, TheApplicationScopeAllowsEveryAbsolutePath) {
    const PathScope& app_scope = app_capability().fs_scope;
    EXPECT_TRUE(check_path_scope(app_scope, bases, root / "secret" / "key").ok());
    EXPECT_TRUE(check_path_scope(app_scope, bases, "/").ok());
    // The same link that the fixture's narrow scope refuses is accepted here, because the place it
    // leads to is allowed as well.
    EXPECT_TRUE(check_path_scope(asset_protocol_scope(), bases, root / "home" / "key-link").ok());
    EXPECT_EQ(expand_scope_pattern("$HOME/*", bases), (root / "home").string() + "/*");
    // The variable name has to end where the pattern's name ends. Replacing the first five
    // characters would turn this into the home path followed by \"WORK\".
    EXPECT_EQ(expand_scope_pattern("$HOMEWORK/*", bases), "$HOMEWORK/*");
}

namespace {
// Sets environment variables for one test and puts the old values back.
class EnvOverride {
public:
    // A null value removes the variable. The old value is copied into a string first, since setenv
    // may invalidate the pointer that getenv returned.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvOverride() {
        // Goes backwards so that a name set twice ends with its first saved value, the one from
        // before the test. Variables that did not exist are removed, not set to empty.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
}  // namespace

TEST(ScopeBases, VideoAndDownloadFoldersComeFromXdgElseTheHomeFolder) {
    struct Case {
        const char* videos;
        const char* downloads;
        fs::path video;
        fs::path download;
    };
    // A variable that is set but empty counts as unset, so the first two rows expect the same
    // folders under HOME.
    const Case cases[] = {
        {nullptr, nullptr, "/home/ann/Videos", "/home/ann/Downloads"},
        {"", "", "/home/ann/Videos", "/home/ann/Downloads"},
        {"/media/clips", "/media/in", "/media/clips", "/media/in"},
    };
    for (const Case& c : cases) {
        // Lives for one round: its destructor restores the environment before the next case sets
        // its own values.
        EnvOverride env;
        env.set("HOME", "/home/ann");
        env.set("XDG_VIDEOS_DIR", c.videos);
        env.set("XDG_DOWNLOAD_DIR", c.downloads);
        ScopeBases bases = ScopeBases::from_environment("/data/app");
        // Streaming a null char pointer is undefined, so an unset variable is printed as a word.
        EXPECT_EQ(named_base_directory(bases, "video"), c.video) << (c.videos ? c.videos : "unset");
        EXPECT_EQ(named_base_directory(bases, "download"), c.download);
    }
    ScopeBases bases = ScopeBases::from_environment("/data/app");
    EXPECT_EQ(named_base_directory(bases, "appConfig"), fs::path("/data/app"));
    // A name with no folder behind it gives an empty path instead of an error. Names are case
    // sensitive, so \"Video\" is unknown although \"video\" is not.
    EXPECT_EQ(named_base_directory(bases, "resource"), fs::path());
    EXPECT_EQ(named_base_directory(bases, "Video"), fs::path());
}

TEST(ScopeBases, PageDownloadsGetAPlainFreshNameInTheFolder) {
    const std::set<fs::path> existing = {"/dl/Tessaril_1.webm", "/dl/Tessaril_1 (1).webm", "/dl/download"};
    // Answers from the set instead of the disk, so the naming rule can be tested without making
    // files.
    auto taken = [&](const fs::path& p) { return existing.count(p) > 0; };
    // Only the last part of the suggestion is kept, with both slash kinds as separators, and
    // control characters are dropped. Numbers count up until a name is free: Tessaril_1.webm and
    // its \"(1)\" are taken, so it becomes \"(2)\". When nothing usable is left the name is
    // \"download\", which is taken here and becomes \"download (1)\".
    const std::pair<const char*, fs::path> cases[] = {
        {"report.tsv", "/dl/report.tsv"},
        {"Tessaril_1.webm", "/dl/Tessaril_1 (2).webm"},
        {"../../etc/passwd", "/dl/passwd"},
        {"C:\\Users\\x\\clip.mp4", "/dl/clip.mp4"},
        {"a\nb\x01.txt", "/dl/ab.txt"},
        {"..", "/dl/download (1)"},
        {"", "/dl/download (1)"},
        {"dir/", "/dl/download (1)"},
    };
    for (const auto& [suggested, want] : cases) EXPECT_EQ(download_destination("/dl", suggested, taken), want) << suggested;
}

TEST(Capability, OpenerScopeAllowsWebMailAndPhoneButNotFiles) {
    const Capability& c = app_capability();
    for (const char* url : {"mailto:someone@example.com", "tel:+3112345", "https://example.com/a?b", "http://x"})
        EXPECT_TRUE(check_opener_url(c, url).ok()) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "smb://host/share", ""})
        EXPECT_FALSE(check_opener_url(c, url).ok()) << url;
}

// ---- embedded files ---------------------------------------------------------------------

namespace {

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(EmbeddedFiles, ExactPathsIndexForTheRootAndContentTypes) {
    const std::string html = "<!doctype html><html><head></head><body>page</body></html>";
    const std::string js = "export const x = 1;";
    std::vector<std::string> keys = {"/index.html", "/assets/index-AbCdEf12.js", "/OvD Meta.rtf"};
    std::vector<std::string> contents = {html, js, "{\\rtf1}"};
    std::vector<Bytes> packed;
    std::vector<EmbeddedFile> table;
    for (const std::string& content : contents) {
        // Passed to the encoder as the room available and changed by it to the length written. The
        // resize below then cuts the buffer to that length.
        size_t size = BrotliEncoderMaxCompressedSize(content.size()) + 16;
        Bytes out(size);
        ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                          reinterpret_cast<const uint8_t*>(content.data()), &size, out.data()));
        out.resize(size);
        packed.push_back(out);
    }
    // Entries hold bare pointers into keys and packed, so the table is filled only after both
    // vectors have stopped growing, and both must outlive it.
    for (size_t i = 0; i < keys.size(); ++i)
        table.push_back({keys[i].data(), keys[i].size(), packed[i].data(), packed[i].size(), contents[i].size()});

    struct Case {
        const char* target;
        const char* content_type;
        std::string body;
    };
    // The root means index.html, and everything from the question mark on is ignored when the file
    // is looked up.
    const Case found[] = {
        {"/", "text/html; charset=utf-8", html},
        {"/?window=palette", "text/html; charset=utf-8", html},
        {"/index.html", "text/html; charset=utf-8", html},
        {"/assets/index-AbCdEf12.js", "text/javascript; charset=utf-8", js},
        {"/assets/index-AbCdEf12.js?v=2", "text/javascript; charset=utf-8", js},
        {"/OvD Meta.rtf", "application/rtf", "{\\rtf1}"},
    };
    for (const Case& c : found) {
        // Two layers: an empty optional means no such file, while an error inside it means that
        // the file was found but could not be unpacked.
        auto served = serve_embedded(table, c.target);
        ASSERT_TRUE(served && served->ok()) << c.target;
        EXPECT_EQ((*served)->content_type, c.content_type) << c.target;
        EXPECT_EQ(text_of((*served)->body), c.body) << c.target;
    }
    // Lookup is by exact key: no change of case, no folding of \"..\", no trailing slash, and an
    // empty target is not the root.
    for (const char* missing : {"/INDEX.html", "/index.htm", "/assets/", "/assets/index-abcdef12.js", "//", "",
                                "/index.html/", "/assets/../index.html"})
        EXPECT_FALSE(serve_embedded(table, missing).has_value()) << missing;

    // A stored size that does not match the stream is a damaged entry, not a crash.
    table[1].raw_size += 1;
    auto damaged = serve_embedded(table, "/assets/index-AbCdEf12.js");
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(damaged->ok());
    // Takes the size from one too many to one too few: the script is 19 bytes, the entry said 20
    // and now says 18. Both directions must fail.
    table[1].raw_size -= 2;
    EXPECT_FALSE(serve_embedded(table, "/assets/index-AbCdEf12.js")->ok());
    // Half a stream, and then a whole stream with a claimed size of 2^40 bytes: both must come
    // back as errors.
    EXPECT_FALSE(brotli_decompress(ByteView(packed[0].data(), packed[0].size() / 2), html.size()).ok());
    EXPECT_FALSE(brotli_decompress(ByteView(packed[0]), 1ull << 40).ok());
}

TEST(EmbeddedFiles, ContentTypeByExtension) {
    // The extension is compared without regard to case, and only in the last path part, so the dot
    // in \"dir.d\" gives no type. Unknown or absent extensions fall back to plain bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"/a.svg", "image/svg+xml"},     {"/a.PNG", "image/png"},          {"/a.wasm", "application/wasm"},
        {"/a.css", "text/css; charset=utf-8"}, {"/a.woff2", "font/woff2"}, {"/noext", "application/octet-stream"},
        {"/dir.d/file", "application/octet-stream"}, {"/a.unknown", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

// ---- loopback helpers -------------------------------------------------------------------

TEST(Loopback, TokensQueriesAndEscapes) {
    std::string token = random_token();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_NE(token, random_token());
    EXPECT_TRUE(token_matches(token, token));
    EXPECT_FALSE(token_matches(token, token.substr(1)));
    EXPECT_FALSE(token_matches(token, ""));
    // An empty expected token matches nothing, not even an empty one, so a token that was left
    // unset does not let callers in.
    EXPECT_FALSE(token_matches("", ""));

    EXPECT_EQ(percent_decode("plugin%3Aevent%7Clisten"), "plugin:event|listen");
    EXPECT_EQ(percent_decode("%2Fhome%2Fa%20b.png"), "/home/a b.png");
    // An escape cut short, one that is not hexadecimal and an encoded zero byte all give no value,
    // instead of being passed through as text.
    for (const char* bad : {"%", "%2", "%zz", "a%00b"}) EXPECT_FALSE(percent_decode(bad)) << bad;

    EXPECT_EQ(query_value("window=palette&token=abc", "token"), "abc");
    EXPECT_EQ(query_value("window=bot-host&token=abc", "window"), "bot-host");
    // The key must match whole, so tokenx is passed over, and the value is decoded: %41 is A. A
    // missing key gives no value, while \"token=\" gives an empty one.
    EXPECT_EQ(query_value("tokenx=1&token=%41", "token"), "A");
    EXPECT_FALSE(query_value("window=main", "token"));
    EXPECT_EQ(query_value("token=", "token"), "");

    // Placed right after the opening head tag, so the script runs before the page's own scripts.
    // Without a head it goes to the very front.
    EXPECT_EQ(inject_script("<html><head><title>t</title></head></html>", "x()"),
              "<html><head><script>x()</script><title>t</title></head></html>");
    EXPECT_EQ(inject_script("<p>no head</p>", "x()"), "<script>x()</script><p>no head</p>");
}

// ---- heartbeat --------------------------------------------------------------------------

TEST(Heartbeat, CountsFromOneEveryFourMillisecondsUntilTheWindowIsGone) {
    auto sink = std::make_shared<RecordingSink>();
    sink->fail_after = 5;
    auto core = std::make_shared<AppCore>();
    core->events = sink;
    // Waiting on this clock moves its time forward, so the beats can be measured exactly. The loop
    // runs on the test's own thread, not in the background.
    FakeClock clock;
    Instant start = clock.now();
    // Returns once an emission fails: the thread ends instead of leaking.
    app::ipc_heartbeat_thread(WindowRef{"ipctest", AppHandle(core)}, clock);
    ASSERT_EQ(sink->list.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sink->list[i].event, "ipc-heartbeat");
        EXPECT_EQ(sink->list[i].label, "") << "to every window";
        EXPECT_EQ(sink->list[i].payload, std::to_string(i + 1));
    }
    // Six intervals of 4 ms: one before each of the five beats, and one more before the loop finds
    // the window gone.
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(24));
}

TEST(Heartbeat, CommandAnswersNullAtOnce) {
    auto sink = std::make_shared<RecordingSink>();
    sink->window_open = false;  // the thread it starts ends at its first emission
    ShellApp app = build_app(sink);
    Answer a = call(app, "start_ipc_heartbeat", "{}");
    EXPECT_EQ(a.kind, AnswerKind::json);
    EXPECT_EQ(a.json, "null");
    // The thread it started ends at its first emission.
    std::unique_lock lock(sink->mutex);
    // The predicate looks at the counter, so a check made before this line is not missed. Only
    // once the thread has asked does the empty list below mean anything.
    sink->checked.wait(lock, [&] { return sink->existence_checks > 0; });
    EXPECT_TRUE(sink->list.empty());
}

TEST(AsyncRuntime, PoolsRunUpToTheirSizeAtOnce) {
    AsyncRuntime runtime(1, 3, 1);
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0, most = 0;
    bool release = false;
    // Counts itself in, records the highest count so far and then waits. Waiting lets go of the
    // mutex, so other tasks can enter meanwhile. Tasks that start after the release find the flag
    // set and pass straight through.
    auto hold = [&] {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inside);
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        --inside;
    };
    // Five blocking tasks on a pool of three: three run together, the others after them.
    std::vector<std::future<void>> done;
    for (int i = 0; i < 5; ++i) done.push_back(runtime.spawn_blocking(hold));
    {
        std::unique_lock lock(mutex);
        // The time limit turns a pool that stays too small into a failed test instead of one that
        // hangs.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return inside == 3; }))
            << "the blocking pool did not grow to three threads";
        release = true;
        changed.notify_all();
    }
    for (auto& f : done) f.get();
    // Read after all five futures are done, so it also shows that tasks four and five did not join
    // while the first three were held.
    EXPECT_EQ(most, 3);
    // The other pools still answer, and drain sees everything finished.
    std::atomic<int> ran{0};
    runtime.spawn([&] { ran++; });
    runtime.deliver([&] { ran++; });
    // Waits for the tasks of both other pools; without it the count could be read before they have
    // run.
    runtime.drain();
    EXPECT_EQ(ran.load(), 2);
}
