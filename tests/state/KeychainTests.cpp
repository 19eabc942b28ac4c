/*
 * Checks that keychain items written under each kind read back unchanged, replace one another, can
 * be removed and stay separate, using a test keyring. The fixture takes a lock on that keyring and
 * empties every kind before and after each test. Some tests go below the keychain functions to the
 * secret store, to count items or plant raw bytes. The last test runs in a child process where no
 * Secret Service can be reached.
 */
#include "state/Keychain.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/secrets/SecretStore.h"
#include "platform/secrets/TestKeyring.h"

namespace pelmora {
namespace {

class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        PELMORA_REQUIRE_TEST_KEYRING();
        lock_.emplace();
        clearAll();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp ended early; without the lock the keyring must
        // be left alone.
        if (lock_) clearAll();
    }
    // Writing empty text removes an item, and it must also succeed for a kind that has none.
    static void clearAll() {
        for (KeychainKey key : allCases<KeychainKey>()) ASSERT_TRUE(writeKeychainItem(key, ""));
    }
    // A failed count becomes -1, so it can never pass for the 0 or 1 that a test expects.
    static int itemCount(KeychainKey key) {
        return countSecrets("ai.pelmora.studio", getAccount(key)).value_or(-1);
    }
    // Released when the fixture is destroyed, after TearDown, so the final clearing still happens
    // under the lock.
    std::optional<testing::KeyringLock> lock_;
};

TEST(KeychainKey, AccountNames) {
    const std::pair<KeychainKey, const char*> cases[] = {
        {KeychainKey::fal, "fal"},
        {KeychainKey::anthropic, "anthropic"},
        {KeychainKey::youtubeRefresh, "youtubeRefresh"},
        {KeychainKey::cloudSession, "cloudSession"},
        {KeychainKey::googleClientSecret, "googleClientSecret"},
        {KeychainKey::mcpToken, "mcpToken"},
    };
    // A new KeychainKey without a row above fails here.
    ASSERT_EQ(allCases<KeychainKey>().size(), std::size(cases));
    for (const auto& [key, account] : cases) EXPECT_EQ(getAccount(key), account);
    EXPECT_EQ(keychainService, "ai.pelmora.studio");
}

TEST_F(KeychainTest, TextsReadBackUnchanged) {
    // Covers UTF-8 sequences of two, three and four bytes, quotes inside JSON, and a long text.
    // Each one overwrites the text before it under the same key.
    const std::string texts[] = {
        "fal-key-0123456789",
        "cl\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91 \xE4\xB8\xAD\xE6\x96\x87",  // "clé € 🔑 中文"
        "{\"access\":\"a\",\"refresh\":\"r\"}",
        std::string(2000, 'k'),
    };
    for (const auto& text : texts) {
        ASSERT_TRUE(writeKeychainItem(KeychainKey::cloudSession, text));
        EXPECT_EQ(readKeychainItem(KeychainKey::cloudSession), text);
    }
}

TEST_F(KeychainTest, NeverWrittenReadsNone) {
    for (KeychainKey key : allCases<KeychainKey>())
        EXPECT_EQ(readKeychainItem(key), std::nullopt) << getAccount(key);
}

TEST_F(KeychainTest, WritingTwiceLeavesOneItem) {
    ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, "same"));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, "same"));
    EXPECT_EQ(itemCount(KeychainKey::fal), 1);
    ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, "new"));
    EXPECT_EQ(itemCount(KeychainKey::fal), 1);
    EXPECT_EQ(readKeychainItem(KeychainKey::fal), "new");
}

TEST_F(KeychainTest, EmptyTextOrNoneRemovesTheItem) {
    // The item is written anew in each pass, so both forms of removal have something to remove.
    for (const std::optional<std::string>& removal :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        ASSERT_TRUE(writeKeychainItem(KeychainKey::anthropic, "sk-ant"));
        ASSERT_TRUE(writeKeychainItem(KeychainKey::anthropic, removal));
        EXPECT_EQ(readKeychainItem(KeychainKey::anthropic), std::nullopt);
        EXPECT_EQ(itemCount(KeychainKey::anthropic), 0);
    }
}

TEST_F(KeychainTest, KindsAreSeparateItems) {
    ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, "one"));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::youtubeRefresh, "two"));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, ""));
    EXPECT_EQ(readKeychainItem(KeychainKey::fal), std::nullopt);
    EXPECT_EQ(readKeychainItem(KeychainKey::youtubeRefresh), "two");
}

TEST_F(KeychainTest, DataThatIsNotUtf8ReadsAsNone) {
    // Stored directly under the account name that getAccount gives for this key, so the read finds
    // the item and has to reject its bytes; 0xFF never occurs in UTF-8.
    ASSERT_TRUE(storeSecret("ai.pelmora.studio", "googleClientSecret", "test", "\xFF\xFE\xFD"));
    EXPECT_EQ(readKeychainItem(KeychainKey::googleClientSecret), std::nullopt);
}

// Where no Secret Service answers, nothing is read and a write says it failed; nothing is
// kept anywhere else instead.
TEST(KeychainWithoutService, ReadsNoneAndWritesReportFailure) {
    // This style runs the test program afresh for the child, so no bus connection opened by
    // earlier tests is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The changed bus address stays in the child, and the exit code carries the result back. Even
    // a removal must report failure when no service answers.
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelmora-bus", 1);
            bool ok = !readKeychainItem(KeychainKey::fal) &&
                      !writeKeychainItem(KeychainKey::fal, "sk") &&
                      !writeKeychainItem(KeychainKey::fal, "");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelmora
