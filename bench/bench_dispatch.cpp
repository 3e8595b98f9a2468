// Decode + dispatch of a typical command, through invoke_handler, with no web view.

#include <benchmark/benchmark.h>

#include "shell/dispatcher.h"

using namespace morvask;
using namespace morvask::shell;

namespace {

// The element type of the command's "requests" argument; json_fields ties each JSON name to its
// member for the decoder.
struct Request3 {
    std::string blo_path;
    std::string entry_name;
    uint32_t frame = 0;
    static constexpr auto json_fields = std::tuple{field("blo_path", &Request3::blo_path),
                                                   field("entry_name", &Request3::entry_name),
                                                   field_or_default("frame", &Request3::frame)};
};

// Accepts each event and reports each window as present, so the core has an event sink without any
// user interface.
class NoWindows : public EventSink {
public:
    bool emit(std::string_view, std::string_view, const std::string&) override { return true; }
    bool window_exists(std::string_view) override { return true; }
};

void BM_DecodeAndDispatch(benchmark::State& state) {
    auto core = std::make_shared<AppCore>();
    core->events = std::make_shared<NoWindows>();
    core->runtime = std::make_shared<AsyncRuntime>(1, 1);
    AppHandle app(core);
    CommandTable table;
    // For the body below the handler returns 27 + 13 + 2 = 42: the lengths of path and name plus
    // the number of requests.
    table.add(sync_command(
        "extract_blo_entry",
        [](const std::string& path, const std::string& name, std::vector<Request3> requests) {
            return path.size() + name.size() + requests.size();
        },
        arg<std::string>("bloPath"), arg<std::string>("entryName"), arg<std::vector<Request3>>("requests")));
    // The two requests differ in shape on purpose of coverage: one is an object with named fields,
    // the other an array by position.
    const std::string body =
        R"({"bloPath":"/home/user/game/sprites.blo","entryName":"tank_body.zpk",)"
        R"("requests":[{"blo_path":"a.blo","entry_name":"x.zpk","frame":3},["b.blo","y.zpk",1]]})";
    size_t answered = 0;
    for (auto _ : state) {
        // Request and responder are built anew in each round, so their construction is part of the
        // measured time.
        Request request{"extract_blo_entry", RequestBody::json(body), WindowRef{"main", app},
                        std::make_shared<Responder>([&](Answer a) { answered += a.json.size(); })};
        benchmark::DoNotOptimize(invoke_handler(table, request));
    }
    benchmark::DoNotOptimize(answered);
    // Makes the report show commands per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndDispatch);

}  // namespace
