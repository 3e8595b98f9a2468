// The zone list file: field splitting with quotes, the port and active rules, skipped
// lines, line ends, and finding the file in the install.

#include <gtest/gtest.h>

#include "net/commands/zone_list.h"
#include "temp_folder.h"

using namespace morvask;
using net::ZoneListEntry;

namespace {

struct LineCase {
    const char* line;
    std::optional<ZoneListEntry> entry;  // none: the line is skipped
};

TEST(ZoneList, OneLineEach) {
    const LineCase cases[] = {
        {"Alpha,1.2.3.4,2000,1,x,Desc", ZoneListEntry{"Alpha", "1.2.3.4", 2000, true, "Desc"}},
        {"Alpha,1.2.3.4,2000,1,x", std::nullopt},                          // five fields
        {"Alpha,1.2.3.4,2000,1,x,", std::nullopt},                         // empty last field is not a field
        {"Alpha,,2000,0,x,D", ZoneListEntry{"Alpha", "", 2000, false, "D"}},  // empty ip kept
        {"\"A, B\",h,2000,0,x,D,extra,more", ZoneListEntry{"A, B", "h", 2000, false, "D"}},
        {"A,h,\"2000\",1,x,D", std::nullopt},                               // quoted port reads 0
        {"A,h, 2000,1,x,D", std::nullopt},                                  // blank before the digits
        {"A,h,65536,1,x,D", std::nullopt},
        {"A,h,-5,1,x,D", std::nullopt},
        {"A,h,+65535,1,x,D", ZoneListEntry{"A", "h", 65535, true, "D"}},
        {"A,h,0,1,x,D", std::nullopt},
        {"A,h,7, 1 ,x,D", ZoneListEntry{"A", "h", 7, true, "D"}},
        {"A,h,7,01,x,D", ZoneListEntry{"A", "h", 7, false, "D"}},
        {"A,h,7,yes,x,D", ZoneListEntry{"A", "h", 7, false, "D"}},
        {"Name,IP,Port,Active,Unused,Description", std::nullopt},          // a header line
        {"A, \"B\",7,1,x,D\"", ZoneListEntry{"A", " \"B", 7, true, "D"}},   // only edge quotes go
        {"\"\"A\"\",h,7,1,x,D", ZoneListEntry{"A", "h", 7, true, "D"}},
    };
    for (const LineCase& c : cases) {
        std::vector<ZoneListEntry> entries = net::parse_zone_list_text(c.line);
        if (!c.entry) {
            EXPECT_TRUE(entries.empty()) << c.line;
        } else {
            ASSERT_EQ(entries.size(), 1u) << c.line;
            EXPECT_EQ(entries[0], *c.entry) << c.line;
        }
    }
}

TEST(ZoneList, LinesEndsBlankLinesAndByteOrderMark) {
    std::vector<ZoneListEntry> entries =
        net::parse_zone_list_text("\xEF\xBB\xBF" "A,h,1,1,x,D\r\n\r\n   \n  B,h,2,0,x,E  \nC,h,3,0,x,F");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "\xEF\xBB\xBF" "A");
    EXPECT_EQ(entries[0].description, "D");  // no "\r" left behind
    EXPECT_EQ(entries[1], (ZoneListEntry{"B", "h", 2, false, "E"}));
    EXPECT_EQ(entries[2].name, "C");  // last line without a line feed
    EXPECT_TRUE(net::parse_zone_list_text("\n\n  \r\n").empty());
}

TEST(ZoneList, FileErrorsAndDetection) {
    net_test::TempFolder folder;
    auto missing = net::parse_zone_list((folder.path / "none.lst").string());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("Failed to read zone list: ")) << missing.error();
    auto bad = net::parse_zone_list(folder.file("bad.lst", "A,h,1,1,x,\xFF\n"));
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().starts_with("Failed to read zone list: "));
    auto good = net::parse_zone_list(folder.file("good.lst", "A,h,1,1,x,D\n"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->size(), 1u);

    EXPECT_EQ(net::zone_list_in_install(std::nullopt), std::nullopt);
    EXPECT_EQ(net::zone_list_in_install(folder.str()), std::nullopt);
    folder.file("Morvask.lst", "");
    EXPECT_EQ(net::zone_list_in_install(folder.str()), (folder.path / "Morvask.lst").string());
}

}  // namespace
