// The build-time application context: identity, the main window, the embedded front end
// (the table the build writes in assembler) and the capability.

#include "app/app_context.h"

#include "base/log.h"
#include "platform/endpoints.h"

#ifndef MORVASK_UPDATE_PUBKEY
#define MORVASK_UPDATE_PUBKEY ""
#endif

extern "C" {
// The array is declared without a bound, so its length has to come from the separate count. C
// linkage keeps both symbol names plain for the assembler table to define.
extern const morvask::shell::EmbeddedFile morvask_web_files[];
extern const uint64_t morvask_web_file_count;
}

namespace morvask::app {

AppContext build_app_context() {
    AppContext context;
    // A reference, so everything set below lands in the context that is returned.
    shell::ShellConfig& config = context.config;
    config.product_name = "Tessaril";
    config.version = "1.9.10";
    config.identifier = "com.delvik.morvask-zpk-studio";
    config.package_name = "morvask-zpk-studio";
    shell::WindowOptions main;
    main.label = "main";
    main.url = "index.html";
    main.title = config.product_name;
    main.width = 1353;
    main.height = 838;
    main.minWidth = 960;
    main.minHeight = 600;
    // The window options are copied into the list; a change to main after this point would not
    // reach the configuration.
    config.windows.push_back(main);
    config.files = shell::EmbeddedTable(morvask_web_files, static_cast<size_t>(morvask_web_file_count));
    config.icon = "/icon.svg";
    // A missing update address does not stop the start: the error is logged, no endpoint is added
    // and the rest of the context is still built.
    if (Result<std::string> updates = platform::endpoint_url(platform::Endpoint::Updates)) {
        config.updater.endpoints.push_back(*updates);
    } else {
        log_line("[update] ", updates.error());
    }
    config.updater.pubkey = MORVASK_UPDATE_PUBKEY;
    context.capability = shell::app_capability();
    return context;
}

}  // namespace morvask::app
