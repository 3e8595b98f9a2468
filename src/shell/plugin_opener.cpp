// The opener plugin: web, mail and phone links go to the desktop's default handler, never
// into the web view; "file:" and other schemes are outside its scope.

#include <thread>

#include "platform/process.h"
#include "shell/plugins.h"

namespace morvask::shell {

namespace {

// A primary-button click the page did not handle, without Meta or Alt, on a link whose
// target is "_blank" (or with Ctrl or Shift held) to a web, mail or phone address: the
// address goes to the opener instead of the web view.
constexpr const char* kLinkScript = R"JS((function () {
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var el = path[i];
      if (el && el.tagName && (el.tagName === "A" || el.tagName === "AREA") && el.href) { link = el; break; }
    }
    if (!link) return;
    if (!(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(link.href, location.href); } catch (err) { return; }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    window.__MORVASK_IPC__.invoke("plugin:opener|open_url", { url: url.href }).catch(function (err) {
      console.error("[opener]", err);
    });
  });
})();
)JS";

}  // namespace

Result<void> open_url_with_desktop(const std::string& url) {
    platform::ProcessRequest request;
    request.program = "xdg-open";
    request.arguments = {url};
    request.time_limit = std::chrono::seconds(30);
    Result<platform::ProcessOutcome> outcome = platform::run_process(request);
    if (!outcome) return make_error("Failed to open url: " + outcome.error());
    if (!outcome->succeeded())
        return make_error("Failed to open url: xdg-open exited with " + std::to_string(outcome->exit_code));
    return {};
}

std::string opener_page_script() { return kLinkScript; }

Plugin opener_plugin() {
    Plugin plugin;
    plugin.name = "opener";
    plugin.page_script = kLinkScript;
    plugin.add_commands = [](CommandTable& table) {
        table.add(async_command(
            "plugin:opener|open_url",
            [](ShellServices& services, const std::string& url) -> Result<void> {
                if (Result<void> allowed = check_opener_url(services.capability, url); !allowed) return allowed;
                return open_url_with_desktop(url);
            },
            state<ShellServices>(), arg<std::string>("url")));
        table.add(async_command(
            "plugin:opener|reveal_item_in_dir",
            [](const std::string& path) -> Result<void> {
                std::error_code ec;
                std::filesystem::path p = std::filesystem::canonical(path, ec);
                if (ec) return make_error("Failed to reveal " + path + ": " + ec.message());
                return open_url_with_desktop(p.parent_path().string());
            },
            arg<std::string>("path")));
    };
    return plugin;
}

}  // namespace morvask::shell
