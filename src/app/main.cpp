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
        morvask::log_plain(options.error());
        return 2;
    }
    if (options->help) {
        std::fputs(morvask::app::kUsage, stdout);
        return 0;
    }
    return morvask::app::run(*options, morvask::app::build_app_context);
}
