/*
 * Round-trips secrets through a live keyring: the fixture's tests write with storeSecret, read
 * back with lookupSecret and remove with clearSecret, sharing nothing but the service name that
 * SetUp picks. That name must exist before the first call, since TearDown uses it to clean up. The
 * last two tests do without the fixture: one asks all four functions in a child process with a
 * dead bus, the other runs a table of byte strings through isValidUtf8.
 */
#include "platform/secrets/SecretStore.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "model/UnicodeText.h"
#include "platform/secrets/TestKeyring.h"

namespace pelmora {
namespace {

// Each test uses a service of its own, so test processes running side by side never meet.
class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        // A skip inside the macro returns from SetUp, so this line is not reached and service_
        // stays empty.
        service_ = "ai.pelmora.tests." + std::to_string(::getpid()) + "." +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        // googletest calls TearDown even after a skipped SetUp; the empty name then keeps the
        // keyring untouched.
        if (!service_.empty()) clearSecret(service_, "account");
    }
    std::string service_;
};

TEST_F(SecretStoreTest, StoresAndReadsBackAnyBytes) {
    // The explicit length 10 (3 + 1 + 6) carries the bytes after the embedded NUL; the bare
    // literal would end at "nul".
    const std::string cases[] = {
        "sk-live-123",
        "cl\xC3\xA9 \xF0\x9F\x94\x91 \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",  // "clé 🔑 ключ"
        std::string("nul\0inside", 10),
        std::string(4096, 'x'),
        "\xFF\xFE not text",
    };
    for (const auto& bytes : cases) {
        // Each pass overwrites the last under the same account, so going from 4096 bytes to 11
        // also shows that no tail of the longer value survives.
        ASSERT_TRUE(storeSecret(service_, "account", "test", bytes));
        EXPECT_EQ(lookupSecret(service_, "account"), bytes);
    }
}

TEST_F(SecretStoreTest, StoringAgainReplacesTheOneItem) {
    ASSERT_TRUE(storeSecret(service_, "account", "test", "first"));
    ASSERT_TRUE(storeSecret(service_, "account", "test", "second"));
    // The lookup alone could pass with two items stored, if it happened to return the newer one;
    // the count rules that out.
    EXPECT_EQ(countSecrets(service_, "account"), 1);
    EXPECT_EQ(lookupSecret(service_, "account"), "second");
    // Another account of the same service is its own item.
    ASSERT_TRUE(storeSecret(service_, "other", "test", "third"));
    EXPECT_EQ(lookupSecret(service_, "account"), "second");
    // TearDown clears "account" only, so this item has to go here or it would stay in the keyring.
    EXPECT_TRUE(clearSecret(service_, "other"));
}

TEST_F(SecretStoreTest, ClearingRemovesTheItemAndClearingNothingSucceeds) {
    EXPECT_EQ(lookupSecret(service_, "account"), std::nullopt);
    EXPECT_TRUE(clearSecret(service_, "account"));
    ASSERT_TRUE(storeSecret(service_, "account", "test", "value"));
    EXPECT_TRUE(clearSecret(service_, "account"));
    EXPECT_EQ(lookupSecret(service_, "account"), std::nullopt);
    EXPECT_EQ(countSecrets(service_, "account"), 0);
}

TEST_F(SecretStoreTest, TextLookupRefusesBytesThatAreNotUtf8) {
    ASSERT_TRUE(storeSecret(service_, "account", "test", "caf\xE9"));  // Latin-1, not UTF-8
    // The raw bytes are there, so the nullopt below comes from the UTF-8 check and not from a
    // missing item.
    EXPECT_EQ(lookupSecret(service_, "account"), "caf\xE9");
    EXPECT_EQ(lookupSecretText(service_, "account"), std::nullopt);
    ASSERT_TRUE(storeSecret(service_, "account", "test", "caf\xC3\xA9"));
    EXPECT_EQ(lookupSecretText(service_, "account"), "caf\xC3\xA9");
}

// With no Secret Service to ask (the child process gets a bus address that leads nowhere),
// lookups give nothing and changes report failure.
TEST(SecretStoreWithoutService, ReadsNothingAndReportsFailedWrites) {
    // This style runs the test binary anew for the child instead of only forking, so no bus
    // connection opened by an earlier test carries over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelmora-bus", 1);
            bool ok = !lookupSecret("ai.pelmora.tests", "account") &&
                      !storeSecret("ai.pelmora.tests", "account", "test", "value") &&
                      !clearSecret("ai.pelmora.tests", "account") &&
                      !countSecrets("ai.pelmora.tests", "account");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The two F4 rows pin the upper limit: second byte 8F is still accepted, 90 is already
    // refused.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {std::string("a\0b", 3), true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91", true},  // é € 🔑
        {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
        {"\xC3", false},                                 // cut short
        {"\xE2\x82", false},
        {"\x80", false},              // continuation without a lead
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"\xC3\x28", false},  // bad continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace pelmora
