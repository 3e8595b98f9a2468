// Recording commands against a fake ffmpeg on PATH (success, failure tail, time limit,
// not found), and once against the real ffmpeg when it is installed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/command_table.h"
#include "base/clock.h"
#include "commands/media_commands.h"
#include "platform/process.h"
#include "shell/dispatcher.h"
#include "../support/command_call.h"

using namespace morvask;
using namespace morvask::commands;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Writes its arguments one per line to $FAKE_FFMPEG_LOG, then acts by $FAKE_FFMPEG_MODE
// on its last argument (the output file).
constexpr const char* kFakeFfmpeg = R"(#!/bin/sh
printf '%s\n' "$@" > "$FAKE_FFMPEG_LOG"
for a in "$@"; do out="$a"; done
case "$FAKE_FFMPEG_MODE" in
  ok) printf 'converted' > "$out"; echo "progress" >&2; exit 0 ;;
  fail)
    printf 'partial' > "$out"
    i=1; while [ $i -le 10 ]; do echo "l$i" >&2; i=$((i+1)); done
    exit 1 ;;
  hang) printf 'partial' > "$out"; exec sleep 30 ;;
esac
exit 2
)";

// Puts a shell script named ffmpeg first on PATH, so the tests choose its outcome and can read the
// arguments it got. The script writes its log as its first step, so a missing log proves that
// ffmpeg was never started.
class FakeFfmpeg : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-media-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Files under test live in work, apart from the script and its log, so a listing of work
        // shows just what the commands left there.
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "empty-bin");
        fs::create_directories(root_ / "work");
        std::ofstream(root_ / "bin" / "ffmpeg") << kFakeFfmpeg;
        // The script needs the execute bit, or it could not be started through PATH.
        fs::permissions(root_ / "bin" / "ffmpeg", fs::perms::owner_all);
        const char* path = getenv("PATH");
        saved_path_ = path ? path : "";
        // The old PATH stays behind the fake one because the hang mode still has to find sleep.
        setenv("PATH", ((root_ / "bin").string() + ":" + saved_path_).c_str(), 1);
        setenv("FAKE_FFMPEG_LOG", log_path().c_str(), 1);
        mode("ok");
    }
    // The environment belongs to the whole process, so it must be put back for later tests; the
    // real ffmpeg test would otherwise look in a deleted folder.
    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
        unsetenv("FAKE_FFMPEG_MODE");
        unsetenv("FAKE_FFMPEG_LOG");
        fs::remove_all(root_);
    }

    void mode(const char* m) { setenv("FAKE_FFMPEG_MODE", m, 1); }
    // Replaces the whole PATH instead of adding to it, so an ffmpeg installed on this machine
    // cannot be found either.
    void without_ffmpeg() { setenv("PATH", (root_ / "empty-bin").string().c_str(), 1); }
    std::string log_path() const { return (root_ / "ffmpeg-args.txt").string(); }
    std::string path(const std::string& name) const { return (root_ / "work" / name).string(); }
    std::string file(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    static std::string content(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Gives the arguments of the latest run, since the script overwrites its log each time. The
    // list is empty if it never ran.
    std::vector<std::string> logged_arguments() const {
        std::vector<std::string> lines;
        std::ifstream in(log_path());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Directory order is not defined, so the names are sorted before tests compare them with a
    // fixed list.
    std::vector<std::string> work_names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_ / "work")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Used where the argument names or the JSON answer matter; other tests call the command
    // functions directly to see the plain result or error.
    shell::Answer call(const std::string& name, const Json& args) {
        shell::CommandTable table;
        app::add_media_commands(table);
        return morvask::testing::call_command(table, name, args);
    }

    fs::path root_;
    std::string saved_path_;
};

// Takes at most four lines from the end of the error output and joins them with bars, newest
// first, because ffmpeg prints its reason last.
TEST(FfmpegErrorTail, LastFourLinesLastFirst) {
    struct Case { std::string err; std::string tail; };
    // A final newline adds no empty line, but an empty line in the middle is kept. A carriage
    // return is dropped only before a newline, so "x\r" stays whole. A byte that is not valid
    // UTF-8 becomes the replacement character, which keeps the text fit for JSON.
    const Case cases[] = {
        {"", ""},
        {"one", "one"},
        {"one\n", "one"},
        {"a\nb\nc\n", "c | b | a"},
        {"l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n", "l10 | l9 | l8 | l7"},
        {"a\r\nb\r\nc\r\nd\r\ne\r\n", "e | d | c | b"},
        {"a\n\nb\n", "b |  | a"},
        {"x\r", "x\r"},
        {"bad \xFF byte\n", "bad \xEF\xBF\xBD byte"},
        {"\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ffmpeg_error_tail(c.err), c.tail) << c.err;
}

// Only a leading dash matters, because ffmpeg would read such a word as an option. A path that
// starts with a slash or a letter passes unchanged.
TEST(FfmpegPathArgument, NeverLooksLikeAnOption) {
    EXPECT_EQ(ffmpeg_path_argument("-out.mp4"), "./-out.mp4");
    EXPECT_EQ(ffmpeg_path_argument("-"), "./-");
    EXPECT_EQ(ffmpeg_path_argument("/tmp/-out.mp4"), "/tmp/-out.mp4");
    EXPECT_EQ(ffmpeg_path_argument("out.mp4"), "out.mp4");
}

// Success answers with the destination path and deletes the source.
TEST_F(FakeFfmpeg, RemuxSucceedsWithExactArgumentsAndConsumesTheSource) {
    std::string src = file("capture.webm", "raw");
    std::string dst = path("clip.mp4");
    shell::Answer answer = call("remux_recording", {{"srcPath", src}, {"dstPath", dst}});
    ASSERT_EQ(answer.kind, shell::AnswerKind::json) << answer.json;
    EXPECT_EQ(answer.json, Json(dst).dump());
    // The order counts: options before -i apply to the input, later ones to the output. The
    // destination did not exist, so ffmpeg gets its real name and no temporary one.
    EXPECT_THAT(logged_arguments(), ElementsAreArray({"-y", "-fflags", "+genpts", "-i", src.c_str(), "-c", "copy",
                                                      "-movflags", "+faststart", dst.c_str()}));
    EXPECT_EQ(content(dst), "converted");
    EXPECT_FALSE(fs::exists(src));
}

// Here the answer is null, not the path, though the source is deleted just the same.
TEST_F(FakeFfmpeg, ConvertSucceedsWithExactArgumentsAndAnswersNull) {
    std::string webm = file("capture.webm", "raw");
    std::string mp4 = path("clip.mp4");
    shell::Answer answer = call("convert_webm_to_mp4", {{"webmPath", webm}, {"mp4Path", mp4}});
    ASSERT_EQ(answer.kind, shell::AnswerKind::json) << answer.json;
    EXPECT_EQ(answer.json, "null");
    // The scale filter rounds each side down to an even number, so 67 becomes 66; H.264 in yuv420p
    // cannot encode odd sizes.
    EXPECT_THAT(logged_arguments(),
                ElementsAreArray({"-y", "-fflags", "+genpts", "-i", webm.c_str(), "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2",
                                  "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p",
                                  "-movflags", "+faststart", mp4.c_str()}));
    EXPECT_EQ(content(mp4), "converted");
    EXPECT_FALSE(fs::exists(webm));
}

// In this mode the script writes a partial output, prints l1 to l10 and exits with 1. The partial
// file must go and the recording must stay, since it is the only copy.
TEST_F(FakeFfmpeg, FailuresReportTheTailAndRemoveOnlyThePartialOutput) {
    mode("fail");
    std::string src = file("capture.webm", "raw");
    auto remux = remux_recording(src, path("clip.mp4"));
    ASSERT_FALSE(remux);
    // The two commands share the tail but have different prefixes.
    EXPECT_EQ(remux.error(), "ffmpeg remux failed: l10 | l9 | l8 | l7");
    auto convert = convert_webm_to_mp4(src, path("clip.mp4"));
    ASSERT_FALSE(convert);
    EXPECT_EQ(convert.error(), "ffmpeg failed: l10 | l9 | l8 | l7");
    EXPECT_EQ(content(src), "raw");
    EXPECT_EQ(work_names(), std::vector<std::string>{"capture.webm"});

    // Through the command table the text arrives unchanged.
    shell::Answer answer = call("convert_webm_to_mp4", {{"webmPath", src}, {"mp4Path", path("clip.mp4")}});
    EXPECT_EQ(answer.kind, shell::AnswerKind::error);
    EXPECT_EQ(answer.json, Json("ffmpeg failed: l10 | l9 | l8 | l7").dump());
}

// Remux looks for the source first and has its own message for a missing one.
TEST_F(FakeFfmpeg, MissingSources) {
    auto remux = remux_recording(path("gone.webm"), path("clip.mp4"));
    ASSERT_FALSE(remux);
    EXPECT_EQ(remux.error(), "recording not found: " + path("gone.webm"));
    EXPECT_FALSE(fs::exists(log_path())) << "ffmpeg must not start";

    // The re-encode does not check first: ffmpeg runs, fails, and its tail explains it.
    mode("fail");
    auto convert = convert_webm_to_mp4(path("gone.webm"), path("clip.mp4"));
    ASSERT_FALSE(convert);
    EXPECT_THAT(convert.error(), StartsWith("ffmpeg failed: l10"));
    EXPECT_TRUE(fs::exists(log_path()));
}

// The check on the input's type comes before the process starts, in both commands.
TEST_F(FakeFfmpeg, InputsThatAreNoRegularFilesAreRefusedBeforeFfmpegStarts) {
    // ffmpeg would wait for ever for a writer on a FIFO.
    const std::string fifo = path("capture.webm");
    // Nobody opens this FIFO for writing, so a program that opened it for reading would block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto remux = remux_recording(fifo, path("clip.mp4"));
    ASSERT_FALSE(remux);
    EXPECT_EQ(remux.error(), "ffmpeg remux failed: cannot read the input " + fifo + ": not a regular file");
    auto convert = convert_webm_to_mp4(fifo, path("clip.mp4"));
    ASSERT_FALSE(convert);
    EXPECT_EQ(convert.error(), "ffmpeg failed: cannot read the input " + fifo + ": not a regular file");
    // A folder is refused as well, with the system's own wording.
    auto folder = convert_webm_to_mp4((root_ / "work").string(), path("clip.mp4"));
    ASSERT_FALSE(folder);
    EXPECT_THAT(folder.error(), HasSubstr("Is a directory"));
    EXPECT_FALSE(fs::exists(log_path())) << "ffmpeg must not start";
    // The refused FIFO itself must not be deleted.
    EXPECT_EQ(work_names(), (std::vector<std::string>{"capture.webm"}));
}

// When the program cannot be started, the source, an old destination and the folder listing must
// stay as they were. The two install hints differ slightly in wording.
TEST_F(FakeFfmpeg, WithoutFfmpegNothingIsDeleted) {
    std::string src = file("capture.webm", "raw");
    std::string dst = file("clip.mp4", "old");
    without_ffmpeg();
    auto remux = remux_recording(src, dst);
    ASSERT_FALSE(remux);
    EXPECT_EQ(remux.error(), "ffmpeg not found: No such file or directory (os error 2). Install ffmpeg and add it to PATH.");
    auto convert = convert_webm_to_mp4(src, dst);
    ASSERT_FALSE(convert);
    EXPECT_EQ(convert.error(), "ffmpeg not found: No such file or directory (os error 2). Install ffmpeg and add to PATH.");
    // With no earlier destination, the failed start must not leave an empty new.mp4 either.
    auto fresh = convert_webm_to_mp4(src, path("new.mp4"));
    ASSERT_FALSE(fresh);
    EXPECT_EQ(content(src), "raw");
    EXPECT_EQ(content(dst), "old");
    EXPECT_EQ(work_names(), (std::vector<std::string>{"capture.webm", "clip.mp4"}));
}

// An existing destination is not handed to ffmpeg: the output goes to a temporary file beside it
// and takes its place only after success. A failed run therefore leaves the old clip whole.
TEST_F(FakeFfmpeg, AnExistingDestinationIsReplacedOnlyOnSuccess) {
    std::string src = file("capture.webm", "raw");
    std::string dst = file("clip.mp4", "old");
    ::chmod(dst.c_str(), 0640);
    mode("fail");
    ASSERT_FALSE(remux_recording(src, dst));
    ASSERT_FALSE(convert_webm_to_mp4(src, dst));
    EXPECT_EQ(content(dst), "old");
    EXPECT_EQ(content(src), "raw");
    // No temporary file is left after either failure.
    EXPECT_EQ(work_names(), (std::vector<std::string>{"capture.webm", "clip.mp4"}));

    mode("ok");
    auto done = remux_recording(src, dst);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, dst);
    EXPECT_EQ(content(dst), "converted");
    // The new file takes over the mode of the one it replaced; a newly created file would get its
    // mode from the umask.
    EXPECT_EQ(fs::status(dst).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(work_names(), std::vector<std::string>{"clip.mp4"});
    // ffmpeg wrote beside the destination, with the same extension.
    auto args = logged_arguments();
    ASSERT_FALSE(args.empty());
    // ffmpeg picks the container from the extension of the output name, so the temporary name must
    // end like the destination.
    EXPECT_THAT(args.back(), StartsWith(dst + ".part-"));
    EXPECT_EQ(fs::path(args.back()).extension(), ".mp4");
}

// When source and destination are one file, the usual deletion of the source after success would
// destroy the result.
TEST_F(FakeFfmpeg, SameSourceAndDestinationKeepTheOnlyCopy) {
    std::string same = file("clip.mp4", "raw");
    mode("fail");
    ASSERT_FALSE(remux_recording(same, same));
    ASSERT_FALSE(convert_webm_to_mp4(same, same));
    EXPECT_EQ(content(same), "raw");
    EXPECT_EQ(work_names(), std::vector<std::string>{"clip.mp4"});

    mode("ok");
    ASSERT_TRUE(remux_recording(same, same));
    EXPECT_EQ(content(same), "converted");
    // The added ./ makes the two path strings differ although they name one file, so comparing the
    // text would not be enough to notice it.
    ASSERT_TRUE(convert_webm_to_mp4(same, path("./clip.mp4")));
    EXPECT_EQ(content(same), "converted");
    EXPECT_EQ(work_names(), std::vector<std::string>{"clip.mp4"});
}

// Relative names need the working folder changed, which affects the whole process.
TEST_F(FakeFfmpeg, RelativePathsStartingWithADashAreNotOptions) {
    std::string cwd = fs::current_path().string();
    fs::current_path(root_ / "work");
    file("-capture.webm", "raw");
    auto done = remux_recording("-capture.webm", "-clip.mp4");
    // Restored before the first assertion, because a failed ASSERT leaves the test at once and the
    // process would stay in a folder that TearDown deletes.
    fs::current_path(cwd);
    ASSERT_TRUE(done) << done.error();
    // The answer keeps the caller's spelling; the ./ appears only in what ffmpeg receives.
    EXPECT_EQ(*done, "-clip.mp4");
    auto args = logged_arguments();
    // Ten arguments: the input stands at index 4, after -y, -fflags, +genpts and -i, and the
    // output is last at index 9.
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[4], "./-capture.webm");
    EXPECT_EQ(args[9], "./-clip.mp4");
    EXPECT_EQ(content(path("-clip.mp4")), "converted");
}

TEST_F(FakeFfmpeg, AnFfmpegThatHangsIsStoppedAtTheTimeLimit) {
    // The script writes a partial output and then sleeps 30 seconds, far beyond the limit of 3. It
    // uses exec, so sleep takes over the script's own process and stopping that process ends it.
    mode("hang");
    std::string src = file("capture.webm", "raw");
    SteppingClock clock;
    FfmpegOptions options;
    options.time_limit = std::chrono::seconds(3);
    options.clock = &clock;
    auto convert = convert_webm_to_mp4(src, path("clip.mp4"), options);
    ASSERT_FALSE(convert);
    EXPECT_EQ(convert.error(), "ffmpeg failed: ffmpeg did not finish within 3 seconds and was stopped");
    // Stopping at the limit counts as a failure: the partial output goes and the source stays.
    EXPECT_EQ(work_names(), std::vector<std::string>{"capture.webm"});
}

// The real program on a one-second generated clip, when this machine has it.
TEST(RealFfmpeg, ReencodesAndRemuxesATinyClip) {
    platform::ProcessRequest probe;
    probe.program = "ffmpeg";
    probe.arguments = {"-hide_banner", "-version"};
    auto present = platform::run_process(probe);
    // Skips when the program cannot be started and also when it starts but reports failure.
    if (!present || !present->succeeded()) GTEST_SKIP() << "ffmpeg is not installed";

    std::string pattern = (fs::temp_directory_path() / "morvask-real-ffmpeg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    const std::string webm = (dir / "capture.webm").string();
    platform::ProcessRequest make;
    make.program = "ffmpeg";
    // The picture comes from ffmpeg's built-in test source, so no sample file is needed: one
    // second at 10 frames a second, 66 x 50 pixels.
    make.arguments = {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=66x50:rate=10",
                      "-t", "1", "-c:v", "libvpx", "-b:v", "100k", webm};
    auto made = platform::run_process(make);
    ASSERT_TRUE(made && made->succeeded()) << (made ? made->stderr_text : made.error());

    const std::string mp4 = (dir / "clip.mp4").string();
    // The conversion deletes the webm, so the remux below has to start from the mp4.
    auto converted = convert_webm_to_mp4(webm, mp4);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_FALSE(fs::exists(webm));
    EXPECT_GT(fs::file_size(mp4), 0u);

    // Copying the streams into another container, Matroska, shows that the extension of the
    // destination sets the format.
    const std::string remuxed = (dir / "clip.mkv").string();
    auto remux = remux_recording(mp4, remuxed);
    ASSERT_TRUE(remux) << remux.error();
    EXPECT_FALSE(fs::exists(mp4));
    EXPECT_GT(fs::file_size(remuxed), 0u);

    // A file that is not a recording: the real error tail, and no output left behind.
    const std::string junk = (dir / "junk.webm").string();
    std::ofstream(junk) << "not a video";
    auto failed = convert_webm_to_mp4(junk, (dir / "junk.mp4").string());
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), StartsWith("ffmpeg failed: "));
    // The exact words depend on the ffmpeg installed, so the test asks only that some text follows
    // the prefix.
    EXPECT_GT(failed.error().size(), std::string("ffmpeg failed: ").size());
    EXPECT_FALSE(fs::exists(dir / "junk.mp4"));
    EXPECT_TRUE(fs::exists(junk));
    // There is no fixture here, so the test removes its own folder.
    fs::remove_all(dir);
}

}  // namespace
