// The process entry of morvask_zpk_studio.

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/run.h"
#include "base/log.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    morvask::Result<morvask::app::RunOptions> options = morvask::app::parse_command_line(args);
    if (!options) {
        // One diagnostic line per line of the text (it ends with the usage).
        const std::string& text = options.error();
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            morvask::log_plain(std::string_view(text).substr(start, end - start));
            start = end + 1;
        }
        return 2;
    }
    if (options->help) {
        std::fputs(morvask::app::kUsage, stdout);
        return 0;
    }
    return morvask::app::run(*options, morvask::app::build_app_context);
}
