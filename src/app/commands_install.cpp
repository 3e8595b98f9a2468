// Installation commands: the asset packs and their checks, the release-asset look-up, the
// legacy client's key profiles, the clean-up of an older installation, the legacy editor,
// the admin key and the hosted back-end proxy, the AI service keys and addresses.

#include "app/command_table.h"
#include "base/path_text.h"
#include "commands/lossy_utf8.h"
#include "install/admin_proxy.h"
#include "install/asset_packs.h"
#include "install/legacy_cleanup.h"
#include "install/legacy_editor.h"
#include "install/legacy_profiles.h"
#include "install/release_assets.h"
#include "platform/endpoints.h"

namespace morvask::app {

namespace {

// Both callbacks capture the handle by value, so the returned context stays usable after the
// reference passed in here has gone. The data directory is asked for when the install code calls
// the first callback, not when the context is built.
install::AssetPackContext asset_context(const shell::AppHandle& app) {
    return {[app] { return app.app_data_dir(); },
            [app](const install::AssetDownloadProgress& progress) {
                // The outcome of emit goes back to whoever reports the progress, so a failed send
                // is not swallowed at this point.
                return app.emit(install::kAssetProgressEvent, install::encode_progress(progress));
            }};
}

// Paths go out as text; bytes that are not UTF-8 become U+FFFD.
Result<std::string> as_text(Result<std::string> path) {
    // An error is returned as it came; only a path that was found goes through the conversion.
    if (!path) return path;
    return commands::lossy_utf8(*path);
}

// Does for a status what as_text does for a bare path. The status is tested before its path is
// read, and the path is replaced in place only when one is present, so an error or a status
// without a path passes through unchanged.
Result<install::AssetInstallStatus> with_text_path(Result<install::AssetInstallStatus> status) {
    if (status && status->path) status->path = commands::lossy_utf8(*status->path);
    return status;
}

}  // namespace

// The descriptors after each handler stand in the order of the handler's parameters: for
// download_assets the app handle fills app and "downloadUrl" fills url. The quoted argument names
// are what the caller must send, so renaming a C++ parameter is harmless while renaming a string
// breaks the page.
void add_install_commands(shell::CommandTable& table) {
    using std::map;
    using std::optional;
    using std::string;
    using shell::AppHandle;
    using shell::arg;

    table.add(shell::sync_command(
        "get_assets_path",
        [](const AppHandle& app) -> Result<string> {
            // assets_dir answers with a path object rather than text, so as_text does not fit
            // here. The error is carried over by hand and the path is turned into a string before
            // the UTF-8 conversion.
            auto dir = install::assets_dir(asset_context(app));
            if (!dir) return make_error(dir.error());
            return commands::lossy_utf8(dir->string());
        },
        shell::app("appHandle")));
    table.add(shell::sync_command(
        "open_assets_folder", [](const AppHandle& app) { return install::open_assets_folder(asset_context(app)); },
        shell::app("appHandle")));
    table.add(shell::async_command(
        "download_assets",
        [](const AppHandle& app, const string& url) { return as_text(install::download_assets(asset_context(app), url)); },
        shell::app("appHandle"), arg<string>("downloadUrl")));
    table.add(shell::async_command(
        "download_hd_assets",
        [](const AppHandle& app, const string& url) { return as_text(install::download_hd_assets(asset_context(app), url)); },
        shell::app("appHandle"), arg<string>("downloadUrl")));
    // The argument is declared as PathText, unlike the download addresses above, which are plain
    // strings; the handler still receives it as a string.
    table.add(shell::async_command(
        "extract_local_zip",
        [](const AppHandle& app, const string& zip) { return as_text(install::extract_local_zip(asset_context(app), zip)); },
        shell::app("appHandle"), arg<PathText>("zipPath")));
    table.add(shell::async_command(
        "check_assets_installed",
        [](const AppHandle& app) { return with_text_path(install::check_assets_installed(asset_context(app))); },
        shell::app("appHandle")));
    table.add(shell::async_command(
        "check_hd_assets_installed",
        [](const AppHandle& app) { return with_text_path(install::check_hd_assets_installed(asset_context(app))); },
        shell::app("appHandle")));
    // An absent tag or repository is passed on as an empty optional. No default is filled in here,
    // so the choice belongs to the look-up function.
    table.add(shell::async_command(
        "get_github_release_asset_url",
        [](const string& name, const optional<string>& tag, const optional<string>& repo) {
            return install::get_github_release_asset_url(name, tag, repo);
        },
        arg<string>("assetName"), arg<optional<string>>("releaseTag"), arg<optional<string>>("releaseRepo")));

    // Starting from an explicit array means that no profiles gives an empty list to the page
    // rather than some other JSON value.
    table.add(shell::sync_command("read_legacy_profiles", [] {
        Json out = Json::array();
        for (const auto& summary : install::read_legacy_profiles()) out.push_back(install::encode_summary(summary));
        return out;
    }));
    // The number is handed to the reader without a range test here; a profile that cannot be read
    // comes back as the command's error, and encode_profile runs only on a successful read.
    table.add(shell::sync_command(
        "read_legacy_profile",
        [](uint32_t profile) -> Result<Json> {
            auto read = install::read_legacy_profile(profile);
            if (!read) return make_error(read.error());
            return install::encode_profile(*read);
        },
        arg<uint32_t>("profile")));
    table.add(shell::sync_command("read_legacy_last_profile", [] { return install::read_legacy_last_profile(); }));

    // The clean-up has finished before the loop starts, so rewriting the paths changes only the
    // text reported to the page. The loop variable is a non-const reference because the strings
    // are replaced inside the result that is returned.
    table.add(shell::sync_command("cleanup_legacy_install", [] {
        install::LegacyCleanupResult result = install::cleanup_legacy_install();
        for (string& path : result.shortcuts_removed) path = commands::lossy_utf8(path);
        return result;
    }));
    table.add(shell::sync_command(
        "launch_vornexeditor", [](const string& path) { return install::launch_vornexeditor(path); },
        arg<PathText>("vornexeditorPath")));

    // The key and AI service commands call the handle argument "app", while the asset commands
    // above call it "appHandle". The handlers take the data directory from the handle on each
    // call.
    table.add(shell::sync_command(
        "admin_key_load", [](const AppHandle& app) { return install::admin_key_load(app.app_data_dir()); },
        shell::app("app")));
    table.add(shell::sync_command(
        "admin_key_save",
        [](const AppHandle& app, const string& key) { return install::admin_key_save(app.app_data_dir(), key); },
        shell::app("app"), arg<string>("key")));
    table.add(shell::sync_command(
        "ai_key_load",
        [](const AppHandle& app, const string& service) { return install::ai_key_load(app.app_data_dir(), service); },
        shell::app("app"), arg<string>("service")));
    // Service and key are both strings, so the compiler would not notice if their descriptors were
    // swapped; the order here must match the handler's parameters.
    table.add(shell::sync_command(
        "ai_key_save",
        [](const AppHandle& app, const string& service, const string& key) {
            return install::ai_key_save(app.app_data_dir(), service, key);
        },
        shell::app("app"), arg<string>("service"), arg<string>("key")));
    // The two AI image services' API bases, for the page's own calls.
    table.add(shell::sync_command("ai_service_urls", []() -> Result<Json> {
        // The answer is all or nothing: if either address cannot be resolved the command fails
        // with that error, even when the other one was found.
        Result<std::string> openai = platform::endpoint_url(platform::Endpoint::AiOpenai);
        if (!openai) return make_error(openai.error());
        Result<std::string> gemini = platform::endpoint_url(platform::Endpoint::AiGemini);
        if (!gemini) return make_error(gemini.error());
        Json answer = Json::object();
        answer["openai"] = *openai;
        answer["gemini"] = *gemini;
        return answer;
    }));
    // The hosted back end's base URL (ending in "/") and publishable key, for the page's own calls.
    table.add(shell::sync_command("hosted_config", []() -> Result<Json> {
        Result<std::string> url = platform::endpoint_url(platform::Endpoint::Hosted);
        // Only the address look-up is tested for failure, and it comes first, so the answer object
        // is built only once a URL is known.
        if (!url) return make_error(url.error());
        Json answer = Json::object();
        answer["url"] = *url;
        answer["publishableKey"] = platform::hosted_publishable_key();
        return answer;
    }));
    // Where release downloads and release pages of the code-hosting site are (the asset packs').
    table.add(shell::sync_command("code_archive_url", []() -> Result<std::string> {
        return platform::endpoint_url(platform::Endpoint::CodeArchive);
    }));
    // The legacy zone directory used when the game install names none.
    table.add(shell::sync_command("default_directory_url", []() -> Result<std::string> {
        return platform::endpoint_url(platform::Endpoint::Directory);
    }));
    // The optional body keeps a request without a body distinct from one whose body is an empty
    // string. Method, headers and body are passed on as the page gave them.
    table.add(shell::async_command(
        "admin_supabase_fetch",
        [](const string& url, const string& method, const map<string, string>& headers, const optional<string>& body) {
            return install::admin_supabase_fetch(url, method, headers, body);
        },
        arg<string>("url"), arg<string>("method"), arg<map<string, string>>("headers"), arg<optional<string>>("body")));
}

}  // namespace morvask::app
