// The dispatcher without a web view: JSON text and raw bytes go through invoke_handler
// and each answer is checked.

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "app/command_table.h"
#include "base/poisonable_mutex.h"
#include "shell/dispatcher.h"

using namespace morvask;
using namespace morvask::shell;

namespace {

// Decoding accepts two shapes: an array by position, so [7,"n"] gives width 7 and name "n", or an
// object by key. An unknown key is ignored, but a missing field is refused in both shapes.
struct Record {
    uint32_t width = 0;
    std::string name;
    // The order of this tuple is part of the format: it decides which array element fills which
    // member and the key order of the encoded answer.
    static constexpr auto json_fields = std::tuple{field("width", &Record::width), field("name", &Record::name)};
};

// Decoding it runs out of memory, as a huge or hostile argument can.
struct Greedy {};

}  // namespace

// The unnamed namespace is closed around this specialization because C++ wants it in a namespace
// that encloses JsonCodec. It also has to come before the first arg<Greedy>, which would otherwise
// instantiate the general template.
template <>
struct morvask::JsonCodec<Greedy> {
    // Throws while the argument is being decoded, before the command's own function runs.
    // greedy_body throws the same exception from inside its function, and the two cases get
    // different answers.
    static Greedy decode(const Json&) { throw std::bad_alloc(); }
    static Json encode(const Greedy&) { return nullptr; }
};

namespace {

// Shared state for the lock tests: counter_poll reads it, and throwing_body leaves its mutex
// poisoned.
struct Counter {
    PoisonableMutex<int> value{0};
};

// Claims that the window exists and that the event was delivered, while dropping it, so commands
// can run with no window system behind them.
class NoWindows : public EventSink {
public:
    bool emit(std::string_view, std::string_view, const std::string&) override { return true; }
    bool window_exists(std::string_view) override { return true; }
};

// The mutex is needed because an async command answers from a runtime thread while the test thread
// reads the list.
struct Answers {
    std::mutex mutex;
    std::vector<Answer> list;
};

// Googletest builds a new fixture for each test, so a poisoned Counter or a collected answer does
// not reach the next one.
class Dispatcher : public ::testing::Test {
protected:
    Dispatcher() {
        core_ = std::make_shared<AppCore>();
        core_->events = std::make_shared<NoWindows>();
        // AsyncCommandIsTakenBeforeDecoding keeps the workers busy with two blocking tasks, so a
        // larger pool here needs more blockers there.
        core_->runtime = std::make_shared<AsyncRuntime>(2, 2);
        app_ = AppHandle(core_);
        // This is the instance that state<Counter>() hands to counter_poll and throwing_body, so
        // both work on the same lock.
        app_.manage(std::make_shared<Counter>());
        // The assignment replaces the whole table, so the test commands have to be added after it.
        // The application's own commands stay callable beside them.
        table_ = app::build_command_table();
        add_test_commands();
    }

    void add_test_commands() {
        table_.add(sync_command("echo_bytes", [](const std::string& text) { return RawBytes{Bytes(text.begin(), text.end())}; },
                                arg<std::string>("text")));
        // Returns either the number or the text "none", which lets a test tell an absent depth
        // from a decoded one.
        table_.add(sync_command("typed_optional",
                                [](const std::string&, std::optional<uint32_t> depth) {
                                    return depth ? Json(*depth) : Json("none");
                                },
                                arg<std::string>("dir"), arg<std::optional<uint32_t>>("maxDepth")));
        table_.add(sync_command("typed_u8", [](uint8_t v) { return v; }, arg<uint8_t>("v")));
        table_.add(sync_command("typed_u32", [](uint32_t v) { return v; }, arg<uint32_t>("v")));
        table_.add(sync_command("typed_f64", [](double v) { return v; }, arg<double>("v")));
        table_.add(sync_command("typed_bool", [](bool v) { return v; }, arg<bool>("v")));
        table_.add(sync_command("typed_list", [](std::vector<uint8_t> v) { return v; }, arg<std::vector<uint8_t>>("v")));
        table_.add(sync_command("typed_pair", [](std::pair<std::string, int32_t> v) { return v; },
                                arg<std::pair<std::string, int32_t>>("v")));
        table_.add(sync_command("typed_record", [](Record r) { return r; }, arg<Record>("v")));
        // The two uint8_t values are promoted to int before the addition, so 255 and 255 would
        // give 510 and not wrap.
        table_.add(sync_command("two_args", [](uint8_t a, uint8_t b) { return a + b; }, arg<uint8_t>("a"), arg<uint8_t>("b")));
        table_.add(sync_command("counter_poll",
                                [](Counter& c) -> Result<int> {
                                    // Locking yields a result that holds an error once the mutex
                                    // is poisoned. In the return below, the first star unwraps
                                    // that result and the second reaches the guarded int.
                                    auto guard = c.value.lock();
                                    if (!guard) return make_error(guard.error());
                                    return **guard;
                                },
                                state<Counter>()));
        table_.add(sync_command("raw_body_length",
                                [](const RequestBody& body) -> Result<size_t> {
                                    if (!body.is_raw()) return make_error("raw_body_length expects a raw body");
                                    return body.raw_bytes().size();
                                },
                                raw_body()));
        table_.add(sync_command("failing_body", []() -> Result<int> { return make_error("Failed to do it: because"); }));
        table_.add(sync_command("throwing_body", [](Counter& c) -> int {
            // The guard has to be a named local: it is still held when the exception leaves the
            // function, and its destruction during unwinding is what poisons the mutex.
            auto guard = c.value.lock();
            **guard = 99;
            throw std::runtime_error("body threw");
        }, state<Counter>()));
        table_.add(sync_command("greedy_sync", [](Greedy) { return 1; }, arg<Greedy>("v")));
        table_.add(async_command("greedy_async", [](Greedy) { return 1; }, arg<Greedy>("v")));
        table_.add(sync_command("greedy_body", []() -> int { throw std::bad_alloc(); }));
        // The bytes 0xff and 0xfe cannot occur in UTF-8, so this result cannot be written as a
        // JSON string and the call has to end in an error.
        table_.add(sync_command("bad_utf8_result", [] { return std::string("\xff\xfe"); }));
        table_.add(sync_command("test_stop", [] { return std::string("stopped"); }));
        table_.alias("test_stop_alias", "test_stop");
        table_.add(async_command("async_echo_url", [](const std::string& url) { return url; }, arg<std::string>("url")));
    }

    // Sends one request; returns whether the dispatcher took it.
    bool send(const std::string& name, RequestBody body) {
        // The responder captures the fixture, so an async command sent here must be drained before
        // the test ends.
        Request request{name, std::move(body), WindowRef{"main", app_},
                        std::make_shared<Responder>([this](Answer a) {
                            std::lock_guard guard(answers_.mutex);
                            answers_.list.push_back(std::move(a));
                        })};
        bool taken = invoke_handler(table_, request);
        // An unknown name leaves the responder unused, so the rejection is made here. That way a
        // refused request also puts one answer in the list.
        if (!taken) request.responder->reject(command_not_found_text(request.name));
        return taken;
    }

    // Sends a JSON body and waits for its answer. Draining the runtime makes sync and async
    // commands look alike to the caller, and the count check catches both a lost answer and a
    // second one.
    Answer call(const std::string& name, const std::string& json) {
        size_t before = answer_count();
        send(name, RequestBody::json(json));
        core_->runtime->drain();
        EXPECT_EQ(answer_count(), before + 1) << name << " " << json;
        // Taken only after answer_count() has returned, since that method locks the same
        // non-recursive mutex. Holding it across send() would deadlock with the responder.
        std::lock_guard guard(answers_.mutex);
        return answers_.list.back();
    }

    size_t answer_count() {
        std::lock_guard guard(answers_.mutex);
        return answers_.list.size();
    }

    // An error answer carries its text as a JSON string, so it is decoded before comparing.
    // Anything else comes back as a marker text that shows the raw answer in the failure message.
    static std::string error_of(const Answer& a) {
        EXPECT_EQ(a.kind, AnswerKind::error) << a.json;
        auto parsed = parse_json_strict(a.json);
        return parsed && parsed->is_string() ? parsed->get<std::string>() : "<not a JSON string: " + a.json + ">";
    }

    std::shared_ptr<AppCore> core_;
    AppHandle app_;
    CommandTable table_;
    Answers answers_;
};

}  // namespace

TEST_F(Dispatcher, NamesMatchExactly) {
    // Near misses of real names: other case, a prefix, one character too many and a trailing
    // space, then an empty name and a long one.
    for (const std::string& name : std::vector<std::string>{"READ_FILE_BYTES", "read_fi", "read_file_bytes_", "counter_poll ", "", std::string(33, 'a')}) {
        EXPECT_FALSE(send(name, RequestBody::json("{}"))) << name;
        EXPECT_EQ(error_of(answers_.list.back()), "Command " + name + " not found");
    }
    EXPECT_TRUE(send("counter_poll", RequestBody::json("{}")));
}

TEST_F(Dispatcher, DecodingFailuresUseTheFixedTexts) {
    struct Case { std::string name, body, error; };
    // A body that is valid JSON but not an object, such as [] or "x", reads like an object without
    // the key. Keys are case-sensitive, so "Msg" does not supply msg.
    const Case cases[] = {
        {"read_file_bytes", "{}", "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
        {"read_file_bytes", "[]", "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
        {"read_file_bytes", "\"x\"", "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
        {"debug_log", "{}", "invalid args `msg` for command `debug_log`: command debug_log missing required key msg"},
        {"debug_log", R"({"Msg":"x"})", "invalid args `msg` for command `debug_log`: command debug_log missing required key msg"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(call(c.name, c.body)), c.error) << c.name << " " << c.body;
}

TEST_F(Dispatcher, ValuesAreDecodedByTheirTypeRules) {
    struct Case { std::string name, body; std::string answer; };  // answer "" means refused
    // Numbers are strict about range and form: 255 fits a uint8_t and 256 does not, and 3.0 is
    // refused for an integer although its value is whole. A double given 2 is answered as 2.0. One
    // bad element refuses the whole list, and a repeated key refuses the body.
    const Case cases[] = {
        {"read_file_bytes", R"({"path":null})", ""},
        {"typed_optional", R"({"dir":"/d"})", "\"none\""},
        {"typed_optional", R"({"dir":"/d","maxDepth":null})", "\"none\""},
        {"typed_optional", R"({"dir":"/d","maxDepth":2})", "2"},
        {"typed_optional", R"({"dir":"/d","maxDepth":-1})", ""},
        {"find_files_recursive", R"({"directory":"/d","extension":"png","maxDepth":-1})", ""},
        {"typed_u8", R"({"v":255})", "255"},
        {"typed_u8", R"({"v":256})", ""},
        {"typed_u32", R"({"v":3})", "3"},
        {"typed_u32", R"({"v":3.0})", ""},
        {"typed_u32", R"({"v":3.5})", ""},
        {"typed_u32", R"({"v":"3"})", ""},
        {"typed_f64", R"({"v":2})", "2.0"},
        {"typed_bool", R"({"v":"true"})", ""},
        {"typed_bool", R"({"v":true})", "true"},
        {"typed_list", R"({"v":[]})", "[]"},
        {"typed_list", R"({"v":[1,300]})", ""},
        {"typed_pair", R"({"v":["a",-4]})", R"(["a",-4])"},
        {"typed_pair", R"({"v":["a",1,2]})", ""},
        {"typed_record", R"({"v":[7,"n"]})", R"({"width":7,"name":"n"})"},
        {"typed_record", R"({"v":{"name":"n","width":7,"other":1}})", R"({"width":7,"name":"n"})"},
        {"typed_record", R"({"v":[7]})", ""},
        {"typed_record", R"({"v":{"width":7}})", ""},
        {"typed_u8", R"({"v":1,"unused":{"deep":[1,2]}})", "1"},
        {"typed_u8", R"({"v":1,"v":2})", ""},
    };
    for (const Case& c : cases) {
        Answer a = call(c.name, c.body);
        if (c.answer.empty()) {
            std::string error = error_of(a);
            std::string prefix = "invalid args `";
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The decoder's own detail after the command name is left unchecked.
            EXPECT_EQ(error.rfind(prefix, 0), 0u) << c.name << " " << c.body << " -> " << error;
            EXPECT_NE(error.find("for command `" + c.name + "`: "), std::string::npos) << error;
        } else {
            EXPECT_EQ(a.kind, AnswerKind::json) << c.name << " " << c.body << " -> " << a.json;
            EXPECT_EQ(a.json, c.answer) << c.name << " " << c.body;
        }
    }
}

TEST_F(Dispatcher, FirstFailureWinsAndTheBodyDoesNotRun) {
    // Both values are bad, 300 being too large and "x" not a number. The error names a because
    // arguments are decoded in the order they were declared.
    EXPECT_EQ(error_of(call("two_args", R"({"a":300,"b":"x"})")).rfind("invalid args `a` for command `two_args`: ", 0), 0u);
    EXPECT_EQ(error_of(call("two_args", R"({"a":3})")),
              "invalid args `b` for command `two_args`: command two_args missing required key b");
    // The order of keys in the body does not matter: a is 3 and b is 4, giving 7.
    EXPECT_EQ(call("two_args", R"({"b":4,"a":3})").json, "7");
}

TEST_F(Dispatcher, RawBodies) {
    // Raw bodies go through send() because call() builds JSON ones. These commands are
    // synchronous, so their answer is already in the list when send() returns.
    send("read_file_bytes", RequestBody::raw({1, 2, 3}));
    EXPECT_EQ(error_of(answers_.list.back()),
              "invalid args `path` for command `read_file_bytes`: command read_file_bytes expected a value for key path "
              "but the IPC call used a bytes payload");
    send("counter_poll", RequestBody::raw({1, 2, 3}));  // no keyed arguments: the body is ignored
    EXPECT_EQ(answers_.list.back().json, "0");
    send("raw_body_length", RequestBody::raw({1, 2, 3}));
    EXPECT_EQ(answers_.list.back().json, "3");
    // Here the command itself refuses the JSON body, so its text arrives without the "invalid
    // args" prefix of a decoding failure.
    EXPECT_EQ(error_of(call("raw_body_length", "{}")), "raw_body_length expects a raw body");
}

TEST_F(Dispatcher, AnswersAsJsonBytesOrText) {
    Answer bytes = call("echo_bytes", R"({"text":"abc"})");
    EXPECT_EQ(bytes.kind, AnswerKind::bytes);
    EXPECT_EQ(bytes.bytes, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(error_of(call("failing_body", "{}")), "Failed to do it: because");
    // A command with nothing to return still answers, with the JSON value null.
    Answer null_answer = call("debug_log", R"({"msg":""})");
    EXPECT_EQ(null_answer.kind, AnswerKind::json);
    EXPECT_EQ(null_answer.json, "null");
    EXPECT_FALSE(error_of(call("bad_utf8_result", "{}")).empty());
    EXPECT_EQ(call("test_stop", "{}").json, call("test_stop_alias", "{}").json);
}

TEST_F(Dispatcher, RunningOutOfMemoryAnswersWithATextInsteadOfEndingTheProcess) {
    EXPECT_EQ(error_of(call("greedy_sync", R"({"v":1})")), "not enough memory for this request");
    EXPECT_EQ(error_of(call("greedy_async", R"({"v":1})")), "not enough memory for this request");
    // Once the command's own function is running, the answer is the exception's what() text and
    // not the fixed sentence used for decoding.
    EXPECT_EQ(error_of(call("greedy_body", "{}")), "std::bad_alloc");
    // Nesting beyond the decoder's limit is refused before any argument is decoded.
    EXPECT_EQ(error_of(call("typed_u8", R"({"v":)" + std::string(300, '[') + std::string(300, ']') + "}")),
              "invalid args `v` for command `typed_u8`: JSON nested deeper than 256 levels");
}

TEST_F(Dispatcher, DebugLogKeepsEachMessageOnOneLine) {
    testing::internal::CaptureStderr();
    // In a raw string the escapes reach the JSON parser untouched, so the command receives real
    // control characters, including a NUL in the middle of the text.
    call("debug_log", R"({"msg":"ok\n[IPC] forged line\r\u001b[2J\t\u0000 \u009b31m caf\u00e9"})");
    std::string logged = testing::internal::GetCapturedStderr();
    // Line breaks, tabs and other control characters come out as visible escapes, U+009B among
    // them, while the printable é passes unchanged. The one real newline is the one that ends the
    // entry.
    EXPECT_EQ(logged, "ok\\n[IPC] forged line\\r\\x1b[2J\\t\\x00 \\u009b31m caf\u00e9\n");
}

TEST_F(Dispatcher, ThrowingBodyAnswersOnceAndPoisonsItsLock) {
    EXPECT_EQ(error_of(call("throwing_body", "{}")), "body threw");
    EXPECT_EQ(answer_count(), 1u);
    // The 99 written before the throw is not handed out: the poisoned lock turns the read into an
    // error.
    EXPECT_EQ(error_of(call("counter_poll", "{}")), "poisoned lock: another task failed inside");
}

TEST_F(Dispatcher, AsyncCommandIsTakenBeforeDecoding) {
    // The runtime's workers are held busy, so the answer can only come later.
    std::mutex hold;
    // Locked before the tasks are spawned, so both block on it and no worker is free to decode the
    // request.
    hold.lock();
    core_->runtime->spawn([&] { std::lock_guard g(hold); });
    core_->runtime->spawn([&] { std::lock_guard g(hold); });
    // Taken although url is missing: the return value says that the name was found, not that the
    // arguments are good.
    EXPECT_TRUE(send("async_echo_url", RequestBody::json("{}")));
    EXPECT_EQ(answer_count(), 0u);
    // Must come before the drain, which would otherwise wait for tasks that cannot finish. The
    // drain in turn ends those tasks before hold, which they use by reference, goes away.
    hold.unlock();
    core_->runtime->drain();
    ASSERT_EQ(answer_count(), 1u);
    EXPECT_EQ(error_of(answers_.list.back()),
              "invalid args `url` for command `async_echo_url`: command async_echo_url missing required key url");
    EXPECT_EQ(call("async_echo_url", R"({"url":"http://x"})").json, "\"http://x\"");
}

TEST_F(Dispatcher, MalformedJsonBodyIsRefusedForKeyedCommands) {
    // The body breaks off after the colon, and the parse error is reported under the argument that
    // needed it. counter_poll has no keyed argument, so broken JSON does not stop it.
    std::string error = error_of(call("typed_u8", "{\"v\":"));
    EXPECT_EQ(error.rfind("invalid args `v` for command `typed_u8`: ", 0), 0u) << error;
    EXPECT_EQ(call("counter_poll", "{not json").kind, AnswerKind::json);
}
