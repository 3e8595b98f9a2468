/*
 * Covers small base utilities: mutexes that remember a failed holder, system error text, Unicode
 * conversion and ordering, a fake clock and shared libraries opened by name. The lock tests keep
 * each guard in an inner scope or try block, so that it is released, normally or by unwinding,
 * before the state of the lock is checked. The other tests compare fixed inputs with fixed results
 * and share no state.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "base/clock.h"
#include "base/os_error.h"
#include "base/poisonable_mutex.h"
#include "base/shared_library.h"
#include "base/unicode.h"

using namespace morvask;

TEST(PoisonableMutex, HolderLeavingByExceptionPoisonsLaterLockers) {
    PoisonableMutex<int> value(1);
    {
        // `lock()` returns a result that holds a guard: the first `*` unwraps the result and the
        // second reaches the protected int.
        auto guard = value.lock();
        ASSERT_TRUE(guard);
        **guard = 2;
    }
    EXPECT_FALSE(value.poisoned());
    try {
        // Unwinding destroys this guard before the catch block is entered, so the lock is already
        // released and marked when `poisoned()` is asked.
        auto guard = value.lock();
        **guard = 3;
        throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(value.poisoned());
    auto refused = value.lock();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "poisoned lock: another task failed inside");
    // Poisoning does not roll the value back: the 3 written before the throw is still there for a
    // caller that chooses to ignore the mark.
    EXPECT_EQ(*value.lock_ignoring_poison(), 3);
}

TEST(PoisonableMutex, LockTakenDuringUnwindingDoesNotPoisonOnNormalExit) {
    // A guard made inside a destructor that runs while unwinding must not count the
    // exception that was already in flight.
    PoisonableMutex<int> value(0);
    // `c` is destroyed while the runtime_error unwinds, so its guard is both taken and released
    // with an exception in flight. A check that merely asked whether some exception is active at
    // release would poison the lock here.
    struct Cleanup {
        PoisonableMutex<int>* v;
        ~Cleanup() { auto g = v->lock(); if (g) **g = 9; }
    };
    try {
        Cleanup c{&value};
        throw std::runtime_error("x");
    } catch (...) {
    }
    EXPECT_FALSE(value.poisoned());
}

TEST(PoisonableSharedMutex, WriterFailurePoisonsReaders) {
    // Two read guards are held at once on one thread, which shared locking must allow. Their
    // braces release them before the writer asks for exclusive access; otherwise it would wait
    // forever.
    PoisonableSharedMutex<int> value(5);
    { auto r1 = value.read(); auto r2 = value.read(); EXPECT_EQ(**r1 + **r2, 10); }
    try {
        auto w = value.write();
        throw std::runtime_error("x");
    } catch (...) {
    }
    auto r = value.read();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kPoisonedLockText);
}

TEST(OsError, AppendsTheCodeToTheSystemText) {
    std::string text = with_os_error("Failed to read file: ", ENOENT);
    // `rfind` with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(text.rfind("Failed to read file: ", 0), 0u);
    EXPECT_NE(text.find("No such file or directory"), std::string::npos);
    EXPECT_TRUE(text.ends_with(" (os error 2)"));
}

TEST(Unicode, LowercasesWithFullMapping) {
    EXPECT_EQ(unicode_lowercase("ABC.Blo"), "abc.blo");
    EXPECT_EQ(unicode_lowercase("ÄÖÜ"), "äöü");
    EXPECT_EQ(unicode_lowercase("ΣΑΣ"), "σας");  // final sigma: not a byte-wise mapping
    EXPECT_EQ(unicode_lowercase("İ"), "i̇");      // one character lowers to two
}

TEST(Unicode, NameOrderLowercasesThenComparesBytes) {
    EXPECT_TRUE(name_lowercase_less("Alpha", "beta"));
    EXPECT_FALSE(name_lowercase_less("Beta", "alpha"));
    EXPECT_TRUE(name_lowercase_less("ab", "ABC"));  // prefix first
    // Names that differ only in case are equivalent: neither is less than the other. Sorting needs
    // this, because an order that put each before the other would be invalid.
    EXPECT_FALSE(name_lowercase_less("ABC", "abc"));
    EXPECT_FALSE(name_lowercase_less("abc", "ABC"));
    EXPECT_TRUE(name_lowercase_less("z", "ä"));  // UTF-8 bytes above ASCII
    EXPECT_TRUE(name_lowercase_equal("ÉCU", "écu"));
}

TEST(Unicode, Utf8PrefixNeverSplitsACharacter) {
    // The limit counts bytes, not characters, and one beyond the end gives the whole text.
    EXPECT_EQ(utf8_prefix("abc", 5), "abc");
    EXPECT_EQ(utf8_prefix("abcdef", 3), "abc");
    EXPECT_EQ(utf8_prefix("aé", 2), "a");    // é is 2 bytes
    EXPECT_EQ(utf8_prefix("a€b", 3), "a");   // € is 3 bytes
    // One byte for a and three for € make 4, so the limit falls on a boundary and the character is
    // kept.
    EXPECT_EQ(utf8_prefix("a€b", 4), "a€");
}

TEST(FakeClock, SleepingAdvancesTime) {
    FakeClock clock;
    // Only the difference is compared, so the clock's starting value does not matter. No tolerance
    // is needed, since fake time must move by exactly the 250 ms slept.
    uint64_t start = clock.tick_ms();
    clock.sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(clock.tick_ms() - start, 250u);
}

TEST(Unicode, WellFormedUtf8) {
    // The last sample passes its length, 3, because a string_view made from the bare literal would
    // end at the zero byte.
    for (std::string_view good : {std::string_view(""), std::string_view("plain"), std::string_view("\xC3\xA9t\xC3\xA9"),
                                  std::string_view("\xF4\x8F\xBF\xBF"), std::string_view("a\0b", 3)})
        EXPECT_TRUE(is_valid_utf8(good)) << good;
    for (std::string_view bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "ab\x80"})
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
}

TEST(Unicode, ConversionsReplaceWhatCannotBeConverted) {
    // Invalid UTF-8 and unpaired surrogates become U+FFFD, once per bad sequence.
    EXPECT_EQ(utf8_replacing_invalid("ok\xC3(\xFF"), "ok\xEF\xBF\xBD(\xEF\xBF\xBD");
    // A single four-byte UTF-8 character becomes a surrogate pair, so the result has three units.
    // The outer parentheses protect the commas in the braces from the macro.
    EXPECT_EQ(utf16_from_utf8("a\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xD83D, 0xDE00}));
    // The high surrogate is followed by y and not by a low surrogate; it alone is replaced and y
    // is kept.
    EXPECT_EQ(utf8_from_utf16(std::u16string{u'x', 0xD800, u'y'}), "x\xEF\xBF\xBDy");
    EXPECT_EQ(utf8_from_utf16(u""), "");
    // Charsets by name; a name no converter knows gives nothing.
    EXPECT_EQ(utf8_from_charset("caf\xE9 \x80", "windows-1252"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(utf8_from_charset("\x82\xA0", "Shift_JIS"), "\xE3\x81\x82");
    EXPECT_EQ(utf8_from_charset("", "utf-8"), "");
    // An unknown charset gives nullopt, which stays distinct from the empty string that empty
    // input gives.
    EXPECT_EQ(utf8_from_charset("abc", "no-such-charset"), std::nullopt);
}

TEST(SharedLibrary, ANamedLibraryOrFunctionThatIsMissingIsReportedByName) {
    // A library that cannot be opened does not throw here. The failure is kept in `error()`, and a
    // later `bind` leaves the pointer null.
    SharedLibrary missing("libmorvask-not-installed.so.9");
    size_t (*length)(const char*) = nullptr;
    missing.bind(length, "strlen");
    EXPECT_EQ(length, nullptr);
    EXPECT_NE(missing.error().find("libmorvask-not-installed.so.9"), std::string::npos) << missing.error();

    // The C library gives the success path a real function to call, which proves that the bound
    // address is usable.
    SharedLibrary c("libc.so.6");
    c.bind(length, "strlen");
    ASSERT_TRUE(c.error().empty()) << c.error();
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    int (*absent)() = nullptr;
    // A failed lookup after a successful one must still set the error, and the message names the
    // function.
    c.bind(absent, "morvask_no_such_function");
    EXPECT_EQ(absent, nullptr);
    EXPECT_NE(c.error().find("morvask_no_such_function"), std::string::npos) << c.error();
}
