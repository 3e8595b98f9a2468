// The legacy install's settings files: reading and saving the login, the directory and
// account addresses, and which file is read.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "net/commands/account_login.h"
#include "net/commands/legacy_settings.h"
#include "temp_folder.h"

using namespace morvask;

namespace {

TEST(LegacySettings, ReadsTheLastCredentialLines) {
    net_test::TempFolder install;
    // No install folder, or one without a settings file, is not an error: both give a pair of
    // empty strings.
    auto none = net::read_saved_credentials(std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, std::make_pair(std::string(), std::string()));
    EXPECT_EQ(*net::read_saved_credentials(install.str()), std::make_pair(std::string(), std::string()));

    // The first line does not match because of the blank before the equals sign. The indented
    // alice matches but is overridden by the later line, whose repeated key is stripped and whose
    // value is trimmed to bob.
    install.file("settings.ini", "Username = nobody\r\n  Username=alice\nUsername=Username= bob \nPassword=abc\n");
    EXPECT_EQ(*net::read_saved_credentials(install.str()), std::make_pair(std::string("bob"), std::string("abc")));

    // A lone 0xFF byte is not valid UTF-8, and such a file is an error instead of an empty login.
    install.file("settings.ini", "Username=\xFF\n");
    EXPECT_FALSE(net::read_saved_credentials(install.str()));
}

TEST(LegacySettings, SaveRewritesWithCrLfAndKeepsTheFilePrivate) {
    net_test::TempFolder install;
    EXPECT_EQ(net::save_credentials(std::nullopt, "u", "p", false).error(), "Morvask path not found");

    install.file("settings.ini", "[Login]\nWindowed=1\n");
    // Neither key exists yet, so both lines are appended after the existing ones. The name keeps
    // its blanks, and the empty password is stored as the MD5 of empty input.
    ASSERT_TRUE(net::save_credentials(install.str(), " carol ", "", false));
    EXPECT_EQ(install.read("settings.ini"),
              "[Login]\r\nWindowed=1\r\nUsername= carol \r\nPassword=d47674ac2c7e54972b55dccb0338e717\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((install.path / "settings.ini").c_str(), &info), 0);
    // The mask leaves the permission bits: read and write for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Every matching line is replaced; a hashed password is stored as given.
    install.file("settings.ini", "Username=alice\r\n  Password=x\r\nUsername=bob\r\n");
    // The indented Password line is matched as well, and replaced lines keep their places, so
    // nothing is appended.
    ASSERT_TRUE(net::save_credentials(install.str(), "carol", "ABC", true));
    EXPECT_EQ(install.read("settings.ini"), "Username=carol\r\nPassword=ABC\r\nUsername=carol\r\n");

    install.file("settings.ini", "\xFF");
    EXPECT_FALSE(net::save_credentials(install.str(), "u", "p", true));
    // A file that cannot be decoded is left as it was, not overwritten with a fresh one.
    EXPECT_EQ(install.read("settings.ini"), "\xFF");
}

// A value with a line break would add lines of the caller's choosing (another account
// server, another directory); every control character is refused and nothing is written.
TEST(LegacySettings, SaveRefusesControlCharactersInTheValues) {
    net_test::TempFolder install;
    const std::string before = "Username=alice\r\nPassword=x\r\n";
    install.file("settings.ini", before);
    // The entry with a zero byte needs its explicit length 5, or the string would end at bob. The
    // last entry holds U+0085, a control character that takes two bytes in UTF-8.
    const std::string bad[] = {"bob\r\nAccounts=http://evil.example", "bob\nDirectory1=evil.example", std::string("bob\0x", 5),
                               "bob\x1b[2J", "bob\tx", "bob\x7f", "bob\xc2\x85x"};
    for (const std::string& value : bad) {
        EXPECT_EQ(net::save_credentials(install.str(), value, "p", false).error(),
                  "Invalid username: control characters are not allowed");
        // The password is passed as already hashed here, because that is when its text goes into
        // the file unchanged.
        EXPECT_EQ(net::save_credentials(install.str(), "bob", value, true).error(),
                  "Invalid password: control characters are not allowed");
    }
    EXPECT_EQ(install.read("settings.ini"), before);
    // Unhashed, any password is fine: only its digest is stored.
    ASSERT_TRUE(net::save_credentials(install.str(), "b\xc3\xb6b", "p\nw", false));
    // The name with the letter U+00F6 is accepted, so bytes above 0x7F are not refused as such.
    EXPECT_EQ(install.read("settings.ini"), "Username=b\xc3\xb6b\r\nPassword=" + net::md5_hex("p\nw") + "\r\n");
}

TEST(LegacySettings, DirectoryAddressFromTheChosenFile) {
    net_test::TempFolder install;
    // The first dereference opens the result, leaving an optional: having no address is a success
    // without a value.
    EXPECT_EQ(*net::detect_directory_url(std::nullopt), std::nullopt);
    EXPECT_EQ(*net::detect_directory_url(install.str()), std::nullopt);
    install.file("default.ini", "Directory1=dir.example:8080\n");
    EXPECT_EQ(*net::detect_directory_url(install.str()), "http://dir.example:8080/directory/");
    // settings.ini exists: it alone is read, and an empty value does not count.
    install.file("settings.ini", "Directory1=\nDirectory1=Directory1= near  \n");
    EXPECT_EQ(*net::detect_directory_url(install.str()), "http://near/directory/");
    // default.ini still names a directory, but the existing settings.ini hides it, so the result
    // is empty.
    install.file("settings.ini", "Directory1=\n");
    EXPECT_EQ(*net::detect_directory_url(install.str()), std::nullopt);
}

TEST(LegacySettings, AccountAddressFallsBackToTheInstallThenTheSetting) {
    net_test::TempFolder given, install;
    given.file("settings.ini", "Other=1\n");
    // The key is stripped once here, so the value is "Accounts=x"; for Username and Directory1 a
    // repeated key is removed too.
    install.file("default.ini", "Accounts=Accounts=x\n");
    EXPECT_EQ(net::read_account_url(install.str()), "Accounts=x");
    // The given folder has a settings file but no account line, so the search moves on to the
    // install.
    EXPECT_EQ(net::detect_account_url(given.str(), install.str()), "Accounts=x");
    given.file("settings.ini", "Accounts=  http://acc:1/  \n");
    EXPECT_EQ(net::detect_account_url(given.str(), install.str()), "http://acc:1/");

    ::setenv("MORVASK_URL_ACCOUNT", "http://127.0.0.1:1010", 1);
    // With neither folder given, the environment variable supplies the address.
    EXPECT_EQ(net::detect_account_url(std::nullopt, std::nullopt), "http://127.0.0.1:1010");
    ::unsetenv("MORVASK_URL_ACCOUNT");
    // Once the variable is gone a built-in address remains, of which just the scheme and port are
    // checked.
    std::string fallback = net::detect_account_url(std::nullopt, std::nullopt);
    EXPECT_TRUE(fallback.starts_with("http://") && fallback.ends_with(":1010")) << fallback;
}

}  // namespace
