/*
 * Drives the client's asset check against a fake socket, clock and log, with a temporary folder
 * standing for the install folder. A server list arrives as game packet 39, is held until a quiet
 * period has passed and is then compared with the files on disk; what differs is queued and
 * requested, packets 32 and 38 answer, and AssetReady ends the run. The helpers build those
 * payloads byte by byte and the tests hand them straight to dispatch_game_packet, so no frame is
 * needed on the way in. Tests move the clock themselves, and the order of list, wait, tick and
 * comparison matters. Decompressed files are only queued during dispatch and reach the disk in a
 * separate step.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "fake_net.h"
#include "net/client/assets.h"
#include "net/client/datagram.h"
#include "net/client/dispatcher.h"
#include "net/client/tick.h"
#include "net/protocol/crc32.h"
#include "net/protocol/game_packets.h"
#include "platform/temp_dir.h"

namespace morvask::net {
namespace {

namespace fs = std::filesystem;
using testing::FakeNet;
using testing::sc_initial;

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Compresses in a single deflate call, which works because deflateBound gives room for the worst
// case. With raw set, window bits of -15 leave out the zlib header and checksum; the client's zlib
// attempt then fails and its second, plain deflate attempt is reached.
Bytes deflate_bytes(const Bytes& data, bool raw) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to the bytes really produced; leftover
    // zeros would otherwise travel as part of the file.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Each record is a name, a NUL, a little-endian CRC and a flag byte, and records are joined by
// byte 39, the packet's own opcode. A flag of -1 leaves that byte out, so {"b.lvl", 2, -1} takes 5
// + 1 + 4 = 10 bytes.
Bytes asset_info(std::initializer_list<std::tuple<std::string, uint32_t, int>> entries) {
    ByteWriter w;
    bool first = true;
    for (const auto& [name, crc, flag] : entries) {
        if (!first) w.u8(39);
        first = false;
        w.append(name);
        w.u8(0);
        w.u32_le(crc);
        if (flag >= 0) w.u8(uint8_t(flag));
    }
    return w.take();
}

// The header is 1 + 4 + 4 + 64 = 73 bytes, with the compressed data right behind it. A name may
// have at most 64 characters, since the padding count is unsigned and would wrap round. The
// announced size is passed separately from the data so that a test can make the two disagree.
Bytes asset_update(const std::string& name, const Bytes& compressed, int32_t announced) {
    ByteWriter w;
    w.u8(0);
    w.i32_le(announced);
    w.zeros(4);
    w.append(name);
    w.zeros(64 - name.size());
    w.append(compressed);
    return w.take();
}

// Records are 28 bytes of padded name and a 4-byte size, joined by byte 32, which is the opcode
// again. Names must fit in 28 bytes for the padding count not to wrap; no records at all give an
// empty payload.
Bytes update_info(std::initializer_list<std::pair<std::string, int32_t>> records) {
    ByteWriter w;
    bool first = true;
    for (const auto& [name, size] : records) {
        if (!first) w.u8(32);
        first = false;
        w.append(name);
        w.zeros(28 - name.size());
        w.i32_le(size);
    }
    return w.take();
}

struct AssetTest : ::testing::Test {
    FakeNet net;
    // Declared after net because it is built from net.env(). Members are destroyed in reverse
    // order, so the client's destructor, which may still send and log, runs while net exists.
    NetClient client{net.env()};
    std::string root;

    // Goes through a real connect and an SC_Initial with trailer length 0, so sent datagrams carry
    // no checksum at their end and sent_packets only has to cut the front. The login state is then
    // set by hand. Events and sent datagrams are cleared last, leaving each test with what it
    // caused itself.
    void SetUp() override {
        auto dir = platform::private_temp_dir();
        ASSERT_TRUE(dir);
        root = *dir;
        ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
        handle_datagram(client, sc_initial(client.conn_id, 0, 0));
        client.state = ConnState::LoggingIn;
        client.morvask_path = root;
        client.events.clear();
        net.wire->sent.clear();
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& name, const std::string& contents) {
        // An ofstream does not create folders, so a name such as maps/zone.cfg needs its parent
        // first. The stream below is a temporary and closes at the end of its statement, so the
        // file is complete when this returns.
        fs::create_directories((fs::path(root) / name).parent_path());
        std::ofstream(fs::path(root) / name, std::ios::binary) << contents;
    }
    // A file that does not exist reads as an empty string, as the iterator is at its end from the
    // start.
    std::string read(const std::string& name) {
        std::ifstream in(fs::path(root) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Steps 1501 ms, one more than the 1500 ms at which a list is still held back, then ticks and
    // runs the whole check. A test that has to act between taking a check and applying it makes
    // these steps by hand.
    void flush_later() {
        net.advance_ms(1501);
        client_tick(client);
        run_asset_check(client);
    }
    template <class T>
    std::vector<T> events_of() const {
        // The events are copied out in their order, so the result stays usable after client.events
        // is cleared, and events of other types do not disturb the counts.
        std::vector<T> out;
        for (const auto& e : client.events)
            if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
        return out;
    }
    // The game packets the client sent on stream 0, without their frames.
    std::vector<Bytes> sent_packets() const {
        std::vector<Bytes> out;
        // The packet starts at offset 4, so 00 09 00 00 0C gives 0C. The size is tested first,
        // both to make the front bytes readable and to be sure that something is left after the
        // cut.
        for (const auto& d : net.wire->sent)
            if (d.size() > 4 && d[0] == 0 && d[1] == 0x09) out.emplace_back(d.begin() + 4, d.end());
        return out;
    }
};

TEST_F(AssetTest, AssetInfoRecordsAndTheirEnds) {
    // The second record ends right after its CRC and has to count as not optional. The 22 bytes in
    // the log are 11 for a.cfg with its flag, 1 separator (0x27 is 39) and 10 for b.lvl.
    dispatch_game_packet(client, 39, asset_info({{"a.cfg", 1, 1}, {"b.lvl", 2, -1}}));
    ASSERT_EQ(client.asset_info_batch.size(), 2u);
    EXPECT_TRUE(client.asset_info_batch[0].optional);
    EXPECT_FALSE(client.asset_info_batch[1].optional);
    EXPECT_TRUE(client.asset_info_seen);
    EXPECT_TRUE(net.logged("[NET] SC_AssetInfo raw payload (22 bytes): 61 2E 63 66 67 00 01 00 00 00 01 27 62 2E 6C "
                           "76 6C 00 02 00 00 00"));
    client.asset_info_batch.clear();
    Bytes cut = asset_info({{"a", 1, 0}});
    cut.push_back(39);
    cut.push_back('x');  // a name without NUL ends the list
    dispatch_game_packet(client, 39, cut);
    EXPECT_EQ(client.asset_info_batch.size(), 1u);
    client.asset_info_batch.clear();
    // The time is reset first so that the last check proves the empty packet set it: a list
    // without entries still starts the wait for its flush.
    client.asset_info_batch_at.reset();
    dispatch_game_packet(client, 39, {});
    EXPECT_TRUE(client.asset_info_batch.empty());
    EXPECT_TRUE(client.asset_info_batch_at);
}

TEST_F(AssetTest, AssetInfoListIsBoundedUntilItIsFlushed) {
    struct Case {
        const char* what;
        size_t name_length;
        size_t sent;
        size_t kept;
    };
    constexpr size_t kPerPacket = 8;
    // With the limits named in the log line, the first case hits the entry limit, as 16584 names
    // of 10 bytes are only 165840 bytes. The second hits the byte limit: 1048576 / 100000 leaves
    // room for 10 whole names out of 40. Both sent counts divide evenly by 8, so no record is lost
    // to rounding.
    for (Case c : {Case{"entries", 10, kMaxAssetInfoEntries + 200, kMaxAssetInfoEntries},
                   Case{"name bytes", 100000, 40, kMaxAssetInfoNameBytes / 100000}}) {
        SCOPED_TRACE(c.what);
        net.log.clear();
        size_t packets = c.sent / kPerPacket;
        for (size_t packet = 0; packet < packets; ++packet) {
            ByteWriter w;
            for (size_t i = 0; i < kPerPacket; ++i) {
                // The running number makes every name different, for example 17 becomes
                // 17xxxxxxxx, so merged repeats cannot be the reason for a shorter list.
                std::string name = std::to_string(packet * kPerPacket + i);
                name.resize(c.name_length, 'x');
                w.append(name);
                w.u8(0);
                w.u32_le(1);
                w.u8(0);
                w.u8(39);
            }
            dispatch_game_packet(client, 39, w.take());
        }
        EXPECT_EQ(client.asset_info_batch.size(), c.kept);
        size_t overflow_lines = 0, raw_lines = 0;
        for (const auto& line : net.log) {
            overflow_lines += line.starts_with("[NET] SC_AssetInfo list exceeds 16384 entries or 1048576 bytes");
            raw_lines += line.starts_with("[NET] SC_AssetInfo raw payload");
        }
        // Many packets run into the limit, in the first case the last 25 of 2073, yet the warning
        // appears once per list. Raw dumps are capped as well, so a flood of packets cannot flood
        // the log.
        EXPECT_EQ(overflow_lines, 1u);
        EXPECT_EQ(raw_lines, std::min<size_t>(packets, kAssetInfoRawDumps));

        // The flush starts the next list afresh.
        client.morvask_path.reset();
        // With the folder unset the flush requests nothing, which keeps thousands of names out of
        // the download queue.
        flush_later();
        dispatch_game_packet(client, 39, asset_info({{"next", 1, 0}}));
        EXPECT_EQ(client.asset_info_batch.size(), 1u);
        EXPECT_TRUE(net.logged_containing("[NET] SC_AssetInfo raw payload (10 bytes)"));
        client.asset_info_batch.clear();
        // The byte count belongs to the batch just cleared and must go with it, or it would be
        // charged against the limit of the next case.
        client.asset_info_name_bytes = 0;
        client.asset_info_batch_at.reset();
    }
}

// Takes, compares and applies in separate steps, so that the client can change between comparison
// and result. An outcome that is out of date by then must send nothing, report nothing and queue
// nothing.
TEST_F(AssetTest, ComparisonOutlivedByANewerListOrADisconnectIsDropped) {
    write("have.lvl", "x");
    // The disconnect comes second because it ends the session that the other case still needs.
    for (bool by_disconnect : {false, true}) {
        SCOPED_TRACE(by_disconnect ? "disconnect" : "newer list");
        dispatch_game_packet(client, 39, asset_info({{"have.lvl", 5, 0}}));
        net.advance_ms(1501);
        client_tick(client);
        std::optional<AssetCheck> check = take_asset_check(client);
        ASSERT_TRUE(check);
        AssetCheckOutcome outcome = compare_asset_files(*check, client.env.log);
        EXPECT_EQ(outcome.downloads, (std::vector<std::string>{"have.lvl"}));
        if (by_disconnect) {
            disconnect(client, "gone");
        } else {
            client.state = ConnState::Connected;
            dispatch_game_packet(client, 39, asset_info({{"other.lvl", 6, 0}}));
            flush_later();
        }
        // The disconnect and the newer list both sent packets and queued events of their own;
        // these are cleared so that only the effect of the late outcome is seen.
        net.wire->sent.clear();
        client.events.clear();
        apply_asset_check(client, *check, std::move(outcome));
        EXPECT_TRUE(sent_packets().empty());
        EXPECT_TRUE(events_of<DownloadProgress>().empty());
        // After the newer list the queue may rightly hold other.lvl, so it is enough that have.lvl
        // is not at its front.
        EXPECT_TRUE(client.download_queue.empty() || client.download_queue.front() != "have.lvl");
    }
}

TEST_F(AssetTest, FlushComparesFilesAndRequestsWhatDiffers) {
    write("same.cfg", "same");
    write("old.lvl", "old");
    write("opt.cfg", "x");
    write("opt.png", "y");
    uint32_t same = crc32(text_bytes("same"));
    // One entry for each outcome: same.cfg matches, missing.lvl is absent and old.lvl differs.
    // Both opt files differ and are flagged optional, but the .cfg is downloaded anyway while the
    // .png is only offered through AssetOptionalUpdates. The second same.cfg has a wrong CRC and
    // would cause a download if it replaced the first.
    dispatch_game_packet(client, 39,
                         asset_info({{"same.cfg", same, 0}, {"missing.lvl", 5, 0}, {"old.lvl", 6, 0},
                                     {"opt.cfg", 7, 1}, {"opt.png", 8, 1}, {"same.cfg", 99, 0}}));
    net.advance_ms(1500);
    client_tick(client);
    EXPECT_TRUE(sent_packets().empty());  // exactly 1.5 s: not yet
    flush_later();
    // The age counts from the arrival of the list: 1500 ms before the first tick and 1501 ms in
    // flush_later. Names are padded to 40 columns, hence 32 spaces after same.cfg.
    EXPECT_TRUE(net.logged("[NET] ═══ SC_AssetInfo batch: 6 entries (5 unique) (+3001ms) ═══"));
    EXPECT_TRUE(net.logged("[NET]   #  0: same.cfg" + std::string(32, ' ') + " pkt_crc=" + std::to_string(same)));
    EXPECT_TRUE(net.logged_containing("[NET]   #  3: opt.cfg" + std::string(33, ' ') + " pkt_crc=7 [optional]"));
    EXPECT_TRUE(net.logged_containing("[NET]   MISSING: missing.lvl (looked at "));
    EXPECT_TRUE(net.logged_containing("[NET]   CRC mismatch (force download): opt.cfg pkt=7"));
    EXPECT_TRUE(net.logged_containing("[NET]   CRC mismatch (optional update): opt.png pkt=8"));
    auto packets = sent_packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], encode_file_batch_request({"missing.lvl", "old.lvl", "opt.cfg"}));
    EXPECT_EQ(client.download_queue, (std::vector<std::string>{"missing.lvl", "old.lvl", "opt.cfg"}));
    EXPECT_EQ(client.asset_list.size(), 5u);
    EXPECT_EQ(client.asset_list[0].crc, same);  // the first of a repeated name wins
    ASSERT_EQ(events_of<AssetOptionalUpdates>().size(), 1u);
    EXPECT_EQ(events_of<AssetOptionalUpdates>()[0].files, (std::vector<std::string>{"opt.png"}));
    ASSERT_EQ(events_of<DownloadProgress>().size(), 1u);
    EXPECT_EQ(events_of<DownloadProgress>()[0].current_file, "missing.lvl");

    // The same batch again during login (a CS_Ready resend echo) is ignored.
    dispatch_game_packet(client, 39, asset_info({{"same.cfg", same, 0}}));
    flush_later();
    EXPECT_TRUE(net.logged_containing("[NET] repeated SC_AssetInfo batch (1 entries, nothing new) during login"));
}

TEST_F(AssetTest, WithoutInstallFolderEverythingCountsAsReady) {
    // Without a folder there is nothing to compare with, so no file is requested and both names go
    // to AssetReady in list order.
    client.morvask_path.reset();
    dispatch_game_packet(client, 39, asset_info({{"a", 10, 0}, {"b", 0xFFFFFFF0u, 0}}));
    flush_later();
    EXPECT_TRUE(net.logged("[NET] No morvask_path set — cannot compare files, skipping download check"));
    EXPECT_TRUE(net.logged("[NET] All 2 files match server CRC32s — no downloads needed"));
    ASSERT_EQ(events_of<AssetReady>().size(), 1u);
    EXPECT_EQ(events_of<AssetReady>()[0].assets, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(client.asset_checksum, 10u + 0xFFFFFFF0u);  // wraps
    EXPECT_EQ(client.asset_checksum_files, 2u);
}

TEST_F(AssetTest, UpdateInfoSkipsFilesTheServerDoesNotHave) {
    client.download_queue = {"A", "C", "B"};
    client.download_files = client.download_queue;
    client.files_total = 3;
    // C is not in the answer and is dropped from the queue, while the others keep their order. The
    // size -5 counts as nothing: bytes_total is 100 and not 95. The first remaining file is then
    // requested.
    dispatch_game_packet(client, 32, update_info({{"A", 100}, {"B", -5}}));
    EXPECT_TRUE(net.logged("[NET] Skipping 1 files not in server cache: [\"C\"]"));
    EXPECT_EQ(client.download_queue, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(client.files_total, 2u);
    EXPECT_EQ(client.bytes_total, 100u);
    auto progress = events_of<DownloadProgress>();
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].current_file, "A");
    EXPECT_EQ(progress[0].current_file_bytes_total, 100u);
    EXPECT_EQ(sent_packets().back(), encode_file_request("A"));
    EXPECT_TRUE(client.download_active);

    client.events.clear();
    // With nothing queued the answer has no download to start, so the check ends at once and hands
    // over ready_assets.
    client.download_queue.clear();
    client.ready_assets = {"x"};
    dispatch_game_packet(client, 32, update_info({}));
    ASSERT_EQ(events_of<AssetReady>().size(), 1u);
    EXPECT_EQ(events_of<AssetReady>()[0].assets, (std::vector<std::string>{"x"}));
}

TEST_F(AssetTest, DownloadedFileIsWrittenOutsideTheLockWithItsCrc) {
    Bytes contents = text_bytes(std::string(3000, 'q') + "end");
    client.asset_list = {{"maps/zone.cfg", crc32(contents), false}};
    client.download_queue = {"maps/zone.cfg"};
    client.download_files = client.download_queue;
    client.files_total = 1;
    // Progress is counted with this size from the server's answer, which is why bytes_done becomes
    // 50 although 3003 bytes are unpacked.
    client.download_sizes["maps/zone.cfg"] = 50;
    client.ready_assets = {"maps/zone.cfg"};
    dispatch_game_packet(client, 38, asset_update("maps/zone.cfg", deflate_bytes(contents, true), int32_t(contents.size())));
    EXPECT_TRUE(net.logged_containing("[NET]   Zlib failed: "));
    EXPECT_TRUE(net.logged("[NET]   Decompressed 3003 bytes for maps/zone.cfg"));
    EXPECT_FALSE(fs::exists(fs::path(root) / "maps/zone.cfg"));  // not while the lock is held
    ASSERT_EQ(client.pending_writes.size(), 1u);
    EXPECT_EQ(client.bytes_done, 50u);
    ASSERT_EQ(events_of<AssetReady>().size(), 1u);

    // AssetReady has already been queued at this point, before the file is on disk. The write also
    // creates the maps folder and compares the CRC with the one from asset_list.
    write_downloaded_files(take_file_writes(client), client.env.log);
    EXPECT_EQ(read("maps/zone.cfg"), std::string(3000, 'q') + "end");
    EXPECT_TRUE(net.logged_containing("bytes, CRC32=" + std::to_string(crc32(contents)) + ", MATCH)"));
}

TEST_F(AssetTest, ReadOnlyFileIsReplaced) {
    write("ro.cfg", "old");
    // An existing file with only the read bit cannot normally be opened for writing, so the writer
    // has to change its permissions first. The expected CRC of 1 is wrong on purpose: a mismatch
    // is logged, but the file is still written.
    fs::permissions(fs::path(root) / "ro.cfg", fs::perms::owner_read);
    PendingFileWrite w{"ro.cfg", (fs::path(root) / "ro.cfg").string(), text_bytes("new"), 1};
    write_downloaded_files({w}, client.env.log);
    EXPECT_EQ(read("ro.cfg"), "new");
    EXPECT_TRUE(net.logged_containing("[NET]   Cleared read-only flag on "));
    EXPECT_TRUE(net.logged_containing("MISMATCH (pkt=1)"));
}

TEST_F(AssetTest, RefusedOrUndecodableFilesStillAdvanceTheQueue) {
    struct Case { std::string name; Bytes data; int32_t announced; const char* log; };
    // Unpacks to 5000 bytes while only 100 are announced, so decompression has to stop at the
    // announced size.
    Bytes big(5000, 'z');
    Case cases[] = {
        {"../escape.cfg", deflate_bytes(text_bytes("x"), false), 1, "the name leaves the game folder"},
        {"/abs.cfg", deflate_bytes(text_bytes("x"), false), 1, "the name leaves the game folder"},
        {"junk.cfg", text_bytes("not compressed at all"), 10, "[NET]   Deflate also failed: "},
        {"bomb.cfg", deflate_bytes(big, false), 100, "[NET]   Zlib failed: decompressed data exceeds 100 bytes"},
    };
    for (const auto& c : cases) {
        client.events.clear();
        // Each case is the front of the queue with next.cfg behind it. Whatever goes wrong, the
        // file leaves the queue, its 7 bytes count as done and next.cfg is requested; otherwise
        // one bad file would stall the whole download.
        client.download_queue = {c.name, "next.cfg"};
        client.download_sizes[c.name] = 7;
        client.bytes_done = 0;
        dispatch_game_packet(client, 38, asset_update(c.name, c.data, c.announced));
        EXPECT_TRUE(net.logged_containing(c.log)) << c.name;
        EXPECT_TRUE(client.pending_writes.empty()) << c.name;
        EXPECT_EQ(client.bytes_done, 7u) << c.name;
        EXPECT_EQ(client.download_queue, (std::vector<std::string>{"next.cfg"})) << c.name;
        EXPECT_EQ(sent_packets().back(), encode_file_request("next.cfg")) << c.name;
    }
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "escape.cfg"));
}

TEST_F(AssetTest, ShortUpdateAndMissingInstallFolder) {
    // One byte short of the 73-byte header, so the packet is dropped without an event.
    dispatch_game_packet(client, 38, Bytes(72, 0));
    EXPECT_TRUE(net.logged("[NET] SC_AssetUpdate: payload too short (72)"));
    EXPECT_TRUE(client.events.empty());
    client.morvask_path.reset();
    client.download_queue = {"a"};
    dispatch_game_packet(client, 38, asset_update("a", deflate_bytes(text_bytes("x"), false), 1));
    EXPECT_TRUE(net.logged("[NET]   WARNING: morvask_path not set — cannot save a"));
    // The file cannot be saved, but it still leaves the queue; as it was the last one, the check
    // ends.
    EXPECT_EQ(events_of<AssetReady>().size(), 1u);
}

TEST_F(AssetTest, DownloadTimeOutSkipsTheFile) {
    client.download_queue = {};
    // A download is marked active with an empty queue, which is why the log shows an empty name.
    client.download_active = true;
    client.download_started_at = net.clock.now();
    // Exactly 30000 ms is still allowed and the next millisecond is too late. With nothing else
    // queued, skipping the file completes the downloads.
    net.advance_ms(30000);
    client_tick(client);
    EXPECT_TRUE(client.download_active);
    net.advance_ms(1);
    client_tick(client);
    EXPECT_TRUE(net.logged("[NET] Download timeout for '' — skipping"));
    EXPECT_TRUE(net.logged("[NET] ═══ All downloads complete ═══"));
    EXPECT_EQ(events_of<AssetReady>().size(), 1u);
}

TEST_F(AssetTest, FinishingInZoneOnlyLogs) {
    client.state = ConnState::InZone;
    // During login an emptied queue leads to AssetReady; once in the zone it must not produce an
    // event.
    finish_asset_check(client, {"a"});
    EXPECT_TRUE(client.events.empty());
    EXPECT_TRUE(net.logged_containing("[NET] downloads drained while in-zone"));
}

TEST_F(AssetTest, OptionalUpdatesAreRequestedOnDemand) {
    // An empty choice must not send a request without names. A real one fills the queue and
    // files_total in the same way as a required download.
    request_optional_updates(client, {});
    EXPECT_TRUE(sent_packets().empty());
    request_optional_updates(client, {"x.png"});
    EXPECT_EQ(sent_packets().back(), encode_file_batch_request({"x.png"}));
    EXPECT_EQ(client.download_queue, (std::vector<std::string>{"x.png"}));
    EXPECT_EQ(client.files_total, 1u);
}

TEST(AssetNames, ConfinedToTheGameFolder) {
    EXPECT_EQ(confined_path("/g", "a/b.cfg"), std::optional<std::string>("/g/a/b.cfg"));
    // The bad names are empty, climbing out directly, climbing out after one step down, absolute,
    // and holding a NUL. The last needs its length given, since a string_view made from the
    // literal alone would stop at "a".
    for (std::string_view bad : {std::string_view(""), std::string_view("../x"), std::string_view("a/../../x"),
                                 std::string_view("/etc/passwd"), std::string_view("a\0b", 3)})
        EXPECT_FALSE(confined_path("/g", bad)) << bad;
}

}  // namespace
}  // namespace morvask::net
