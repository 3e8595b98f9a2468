// Media commands: finishing screen recordings with ffmpeg. Both wait for ffmpeg to end.

#include "app/command_table.h"
#include "base/path_text.h"
#include "commands/media_commands.h"

namespace morvask::app {

void add_media_commands(shell::CommandTable& table) {
    using std::string;
    table.add(shell::sync_command(
        "remux_recording", [](const string& src, const string& dst) { return commands::remux_recording(src, dst); },
        shell::arg<PathText>("srcPath"), shell::arg<PathText>("dstPath")));
    table.add(shell::sync_command(
        "convert_webm_to_mp4",
        [](const string& webm, const string& mp4) { return commands::convert_webm_to_mp4(webm, mp4); },
        shell::arg<PathText>("webmPath"), shell::arg<PathText>("mp4Path")));
}

}  // namespace morvask::app
