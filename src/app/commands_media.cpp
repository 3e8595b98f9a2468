// Media commands: finishing screen recordings with ffmpeg. Both wait for ffmpeg to end.

#include "app/command_table.h"
#include "commands/media_commands.h"

namespace morvask::app {

void add_media_commands(shell::CommandTable& table) {
    using std::string;
    table.add(shell::sync_command(
        "remux_recording", [](const string& src, const string& dst) { return commands::remux_recording(src, dst); },
        shell::arg<string>("srcPath"), shell::arg<string>("dstPath")));
    table.add(shell::sync_command(
        "convert_webm_to_mp4",
        [](const string& webm, const string& mp4) { return commands::convert_webm_to_mp4(webm, mp4); },
        shell::arg<string>("webmPath"), shell::arg<string>("mp4Path")));
}

}  // namespace morvask::app
