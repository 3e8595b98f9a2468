// The signed self-update: version order, the manifest, signatures made by the signing tool,
// the download with its events, and an install that a kill at any step cannot leave
// half-done.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/base64.h"
#include "shell/update_install.h"
#include "shell/update_manifest.h"
#include "shell/update_signature.h"
#include "shell/updater.h"
#include "support/http_stub.h"
#include "support/test_files.h"
#include "support/zip_builder.h"

namespace morvask::shell {
namespace {

namespace fs = std::filesystem;
using testing::HttpStub;
using testing::ScopedEnv;
using testing::StubResponse;
using testing::TempFolder;
using testing::read_text;
using testing::write_text;

// Borrows the text without copying it, so the string must outlive the view. A temporary is fine as
// an argument within one expression.
ByteView bytes_of(const std::string& text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

// A key pair made by the signing tool (no password), and signatures of files with it.
struct SigningKey {
    // Declared first because both paths are built from it, and members are initialised in order.
    // Each key has its own folder, so two signers in one test do not overwrite each other.
    TempFolder folder;
    fs::path secret = folder.path / "update.key";
    fs::path pub = folder.path / "update.pub";

    SigningKey() {
        // -G makes a pair and -W leaves the secret key without a password, so no prompt can block
        // the test. Output is thrown away; the exit code alone reports failure.
        std::string command = "minisign -G -W -p " + pub.string() + " -s " + secret.string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the signing tool could not make a key");
    }
    // The configured form of the key is the whole public key file, comment line included, encoded
    // once more as base64.
    std::string setting() const { return base64_encode(bytes_of(read_text(pub))); }
    // Writes the data to a file, signs it and returns the text of the signature file. Each call
    // reuses the same two file names, so the result is read back before the next one. The comment
    // sits in single quotes on a shell command line and must not contain one.
    std::string sign(const std::string& data, bool legacy = false, const std::string& comment = "release") const {
        fs::path file = folder.path / "payload";
        write_text(file, data);
        fs::path sig = folder.path / "payload.sig";
        std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + secret.string() + " -m " +
                              file.string() + " -x " + sig.string() + " -t '" + comment + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the signing tool could not sign");
        return read_text(sig);
    }
};

TEST(UpdateVersions, FollowSemanticVersionOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers, so 1.10.0 is above 1.9.10. A leading v and the text after a plus
    // sign do not count. A pre-release is below its release; inside it, 2 is below 11, numbers are
    // below words, and a longer list wins when the start is equal.
    for (const Case& c : std::vector<Case>{{"1.9.11", "1.9.10", 1},
                                           {"1.9.10", "1.9.10", 0},
                                           {"1.10.0", "1.9.10", 1},
                                           {"v2.0.0", "1.99.99", 1},
                                           {"2.0.0-rc.1", "2.0.0", -1},
                                           {"1.0.0-alpha", "1.0.0-alpha.1", -1},
                                           {"1.0.0-alpha.beta", "1.0.0-beta", -1},
                                           {"1.0.0-2", "1.0.0-11", -1},
                                           {"1.0.0-11", "1.0.0-rc", -1},
                                           {"1.2.3+build.7", "1.2.3", 0}}) {
        Result<int> order = compare_versions(c.a, c.b);
        ASSERT_TRUE(order) << c.a << " vs " << c.b << ": " << order.error();
        EXPECT_EQ(*order, c.order) << c.a << " vs " << c.b;
    }
    // Refused in turn: a missing part, a leading zero, an empty pre-release, a letter for a number
    // and empty text.
    for (const char* bad : {"1.2", "01.2.3", "1.2.3-", "1.2.x", ""}) EXPECT_FALSE(compare_versions(bad, "1.0.0")) << bad;
}

TEST(UpdateManifest, ReadsTheLinuxEntryAndNamesWhatIsMissing) {
    Json manifest = Json::parse(R"({"version":"1.9.11","notes":"<h1>Hi</h1>","pub_date":"2026-04-28T10:00:00Z",
        "platforms":{"windows-x86_64":{"url":"https://w","signature":"s"},
                     "linux-x86_64":{"url":"https://l/a.zip","signature":"sig"}}})");
    Result<UpdateRelease> release = parse_update_manifest(manifest);
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->version, "1.9.11");
    EXPECT_EQ(release->url, "https://l/a.zip");
    EXPECT_EQ(release->notes, "<h1>Hi</h1>");

    // The Windows entry stays, so the error must come from the lack of this platform and not from
    // an empty list.
    manifest["platforms"].erase("linux-x86_64");
    Result<UpdateRelease> none = parse_update_manifest(manifest);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "the update manifest offers no \"linux-x86_64\" build");
}

TEST(UpdateSignature, AcceptsTheToolsSignaturesAndRefusesEveryTamperedPart) {
    SigningKey signer;
    Result<UpdatePublicKey> key = parse_update_public_key(signer.setting());
    ASSERT_TRUE(key) << key.error();
    const std::string archive = "PK archive bytes";

    // Both signature formats of the tool must pass. On success the result is the trusted comment,
    // which callers can use because it is signed too.
    for (bool legacy : {false, true}) {
        std::string signature = signer.sign(archive, legacy, "build 1.9.11");
        Result<std::string> ok = verify_update_signature(bytes_of(archive), signature, *key);
        ASSERT_TRUE(ok) << ok.error();
        EXPECT_EQ(*ok, "build 1.9.11");
        // The manifest may carry the file as base64 text too.
        EXPECT_TRUE(verify_update_signature(bytes_of(archive), base64_encode(bytes_of(signature)), *key));
    }

    std::string signature = signer.sign(archive);
    std::string flipped_archive = archive;
    // One changed bit in the data is enough to make the check fail.
    flipped_archive[3] ^= 1;
    EXPECT_FALSE(verify_update_signature(bytes_of(flipped_archive), signature, *key));

    // Lines: untrusted comment, signature, trusted comment, global signature.
    size_t line2 = signature.find('\n') + 1;
    std::string flipped_signature = signature;
    // Swaps one base64 letter for another, so the text still decodes and the failure comes from
    // the signature. Character 20 falls in byte 15, past the 10 bytes of algorithm and key id at
    // the start.
    flipped_signature[line2 + 20] = flipped_signature[line2 + 20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(verify_update_signature(bytes_of(archive), flipped_signature, *key));

    std::string flipped_comment = signature;
    // The leading newline keeps the search from stopping inside \"untrusted comment: \" on the
    // first line. The searched text is 18 characters long, so the index is the comment's first
    // letter, and the flip turns \"release\" into \"selease\".
    size_t comment = flipped_comment.find("\ntrusted comment: ") + 18;
    flipped_comment[comment] ^= 1;
    Result<std::string> comment_check = verify_update_signature(bytes_of(archive), flipped_comment, *key);
    ASSERT_FALSE(comment_check);
    // The archive signature still fits here; only the global signature covers the comment, so the
    // error has to name the comment.
    EXPECT_NE(comment_check.error().find("trusted comment"), std::string::npos);

    SigningKey other;
    Result<UpdatePublicKey> foreign = parse_update_public_key(other.setting());
    ASSERT_TRUE(foreign);
    Result<std::string> wrong_key = verify_update_signature(bytes_of(archive), signature, *foreign);
    ASSERT_FALSE(wrong_key);
    // The key is well formed but a different one, and the message must say so instead of reporting
    // a damaged archive.
    EXPECT_NE(wrong_key.error().find("signed with key"), std::string::npos);

    EXPECT_EQ(parse_update_public_key("").error(), "no update signing key is configured in this build");
}

// An installed copy in a folder of its own, with the program and its module in separate
// directories as the installer expects. The old contents are plain words, so a test can see which
// build each file belongs to.
struct BuildCopy {
    TempFolder folder;
    UpdateTargets targets{folder.path / "bin" / "morvask_zpk_studio",
                          folder.path / "lib" / "morvask_zpk_studio" / "morvask_native.so"};
    BuildCopy() {
        fs::create_directories(targets.program.parent_path());
        fs::create_directories(targets.window_module.parent_path());
        write_text(targets.program, "old program");
        write_text(targets.window_module, "old module");
    }
    // Joins both files in one string, so a mix such as \"new program + old module\" fails a single
    // comparison.
    std::string state() const { return read_text(targets.program) + " + " + read_text(targets.window_module); }
    // Collects names that begin with a dot in the two target folders. The copy starts with none,
    // so whatever is found was left by an install.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const fs::path& dir : {targets.program.parent_path(), targets.window_module.parent_path()})
            for (const auto& item : fs::directory_iterator(dir))
                if (item.path().filename().string()[0] == '.') names.push_back(item.path().filename().string());
        return names;
    }
};

// The program is compressed and carries mode 0100755, a regular file that may be executed. The
// desktop entry is an extra member that is no install target and must not disturb the install.
std::string new_build_zip() {
    return testing::make_zip_bytes({{update_program_member(), "new program", testing::ZipMethod::Deflate, 0100755},
                                    {update_module_member(), "new module"},
                                    {"share/applications/x.desktop", "[Desktop Entry]"}});
}

// Members are initialised from top to bottom: the config comes last because it takes the stub's
// address and the signer's public key.
struct UpdateService {
    HttpStub stub;
    SigningKey signer;
    ScopedEnv loopback{"MORVASK_TEST_LOOPBACK_HTTP", std::string("1")};
    std::string zip = new_build_zip();
    UpdaterConfig config{{stub.url("/latest.json")}, signer.setting()};

    // Sets the manifest that the stub serves, and may be called again to announce another version.
    // It writes no publication date, which is why the offer shows a null date.
    void publish(const std::string& version, const std::string& url, const std::string& signature) {
        Json manifest;
        manifest["version"] = version;
        manifest["notes"] = "notes";
        manifest["platforms"]["linux-x86_64"] = {{"url", url}, {"signature", signature}};
        stub.route("/latest.json", StubResponse::json(manifest.dump()));
    }
};

TEST(Updater, FindsDownloadsVerifiesAndInstallsANewerBuild) {
    UpdateService service;
    service.publish("1.9.11", service.stub.url("/a.zip"), service.signer.sign(service.zip));
    service.stub.route("/a.zip", StubResponse::text(200, "OK", service.zip));

    // Two layers: an error means that the check itself failed, while an empty optional means that
    // it worked and found nothing newer.
    Result<std::optional<UpdateRelease>> found = check_for_newer_release(service.config, "1.9.10");
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ(encode_update_offer(3, **found, "1.9.10").dump(),
              R"({"rid":3,"currentVersion":"1.9.10","version":"1.9.11","date":null,"body":"notes"})");

    std::vector<std::string> events;
    uint64_t received = 0;
    // Chunk sizes are only summed, since how the download is split is not fixed. An unknown length
    // would be logged as \"Started 0\" and fail the comparison below.
    UpdateDownloadEvents on{[&](std::optional<uint64_t> length) { events.push_back("Started " + std::to_string(length.value_or(0))); },
                            [&](uint64_t chunk) { received += chunk; },
                            [&] { events.push_back("Finished"); }};
    Result<Bytes> archive = download_verified_update(**found, service.config, on);
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_EQ(events, (std::vector<std::string>{"Started " + std::to_string(service.zip.size()), "Finished"}));
    EXPECT_EQ(received, service.zip.size());

    BuildCopy copy;
    ASSERT_TRUE(install_verified_update(*archive, copy.targets));
    EXPECT_EQ(copy.state(), "new program + new module");
    EXPECT_TRUE(copy.leftovers().empty());
    // Adding the owner's execute bit changes nothing only if it is already set, so equality proves
    // that the mode came through the install.
    EXPECT_TRUE(fs::status(copy.targets.program).permissions() == (fs::status(copy.targets.program).permissions() | fs::perms::owner_exec));
}

TEST(Updater, OffersNothingThatIsNotNewerAndInstallsNothingUnverified) {
    UpdateService service;
    // The same version, an older one and a pre-release of the installed one: none of them may be
    // offered, although all are properly signed.
    for (const char* version : {"1.9.10", "1.9.9", "1.9.10-rc.1"}) {
        service.publish(version, service.stub.url("/a.zip"), service.signer.sign(service.zip));
        Result<std::optional<UpdateRelease>> found = check_for_newer_release(service.config, "1.9.10");
        ASSERT_TRUE(found) << found.error();
        EXPECT_FALSE(found->has_value()) << version;
    }

    // Built by hand, so the download is tested without the version check. The signature belongs to
    // the intact archive, while the stub serves one with a single changed bit and the same length.
    UpdateRelease release{"1.9.11", "", "", service.stub.url("/a.zip"), service.signer.sign(service.zip)};
    std::string tampered = service.zip;
    tampered[tampered.size() / 2] ^= 1;
    service.stub.route("/a.zip", StubResponse::text(200, "OK", tampered));
    Result<Bytes> refused = download_verified_update(release, service.config, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Update refused: the update's signature does not match the downloaded archive");

    // Taken after the tampered download, which did reach the stub. The keyless attempt below uses
    // the stub's address too, so an unchanged count shows that it was refused before any request.
    size_t before = service.stub.request_count();
    UpdateRelease plain_http = release;
    plain_http.url = "http://updates.example.invalid/a.zip";
    Result<Bytes> remote = download_verified_update(plain_http, service.config, {});
    ASSERT_FALSE(remote);
    EXPECT_NE(remote.error().find("only https:// downloads are allowed"), std::string::npos);

    UpdaterConfig keyless = service.config;
    keyless.pubkey.clear();
    Result<Bytes> no_key = download_verified_update(release, keyless, {});
    ASSERT_FALSE(no_key);
    EXPECT_EQ(no_key.error(), "Updates cannot be installed: no update signing key is configured in this build");
    EXPECT_EQ(service.stub.request_count(), before);
}

TEST(UpdateInstall, RefusesAnArchiveWithoutTheModuleAndAnUnwritableCopy) {
    BuildCopy copy;
    TempFolder folder;
    fs::path partial = folder.path / "partial.zip";
    testing::make_zip(partial.string(), {{update_program_member(), "new program"}});
    Result<void> missing = install_update_archive(partial, copy.targets);
    ASSERT_FALSE(missing);
    // The module is missing although the program is there. Nothing may be replaced in that case,
    // or a new program would be left with an old module.
    EXPECT_EQ(missing.error(), "The update archive holds no " + update_module_member());
    EXPECT_EQ(copy.state(), "old program + old module");
    EXPECT_TRUE(copy.leftovers().empty());

    // The folder \"gone\" is not created. The archive is the same incomplete one, yet the error is
    // about writing, so the targets are checked before the members.
    UpdateTargets nowhere{folder.path / "gone" / "morvask_zpk_studio", copy.targets.window_module};
    Result<void> unwritable = install_update_archive(partial, nowhere);
    ASSERT_FALSE(unwritable);
    EXPECT_NE(unwritable.error().find("cannot be written"), std::string::npos) << unwritable.error();
}

TEST(UpdateInstall, AKillAtAnyStepLeavesOneWholeBuild) {
    TempFolder folder;
    fs::path zip = folder.path / "update.zip";
    testing::write_bytes(zip.string(), new_build_zip());
    // Must follow the order in which the installer reports its steps, because the checks below
    // reason with the index. Writing the mark, index 2, is the point after which the update counts
    // as decided.
    const std::vector<UpdateInstallStep> steps{UpdateInstallStep::ProgramStaged, UpdateInstallStep::ModuleStaged,
                                               UpdateInstallStep::MarkWritten, UpdateInstallStep::ModuleReplaced,
                                               UpdateInstallStep::ProgramReplaced, UpdateInstallStep::MarkRemoved};
    for (size_t i = 0; i < steps.size(); ++i) {
        BuildCopy copy;
        // The install runs in a child process, so that a real kill ends it without destructors or
        // cleanup while the test lives on. A new copy is made for each round.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)install_update_archive(zip, copy.targets, [&](UpdateInstallStep step) {
                // If the step is never reported, the child exits normally and the parent's signal
                // check fails, so a skipped step cannot pass unnoticed.
                if (step == steps[i]) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << i;

        // Does what the next start would do: it completes the update when the mark exists and
        // otherwise clears away the staged files.
        Result<bool> finished = finish_interrupted_update(copy.targets);
        ASSERT_TRUE(finished) << finished.error();
        const bool committed = i >= 2;
        EXPECT_EQ(copy.state(), committed ? "new program + new module" : "old program + old module") << "step " << i;
        // True only when there was something to complete, at steps 2, 3 and 4. At step 5 the mark
        // is already gone, so the new build is in place but nothing was left to finish.
        EXPECT_EQ(*finished, committed && i < 5) << "step " << i;
        EXPECT_TRUE(copy.leftovers().empty()) << "step " << i;
    }
}

}  // namespace
}  // namespace morvask::shell
