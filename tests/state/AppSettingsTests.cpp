#include "model/Json.h"
#include "state/AppSettings.h"

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/ScratchFolder.h"
#include "platform/secrets/TestKeyring.h"
#include "state/Keychain.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

class AppSettingsTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return scratch_ / "config" / "pelmora" / "defaults.json"; }
    // A fresh store on the same file, as the next launch sees it.
    std::unique_ptr<UserDefaults> relaunch() const {
        return std::make_unique<UserDefaults>(file());
    }

    ScratchFolder scratch_;
    ScopedEnvironment config_{"XDG_CONFIG_HOME", (scratch_ / "config").string()};
    ScopedEnvironment home_{"PELMORA_HOME", (scratch_ / "home").string()};
    ScopedEnvironment all_{"LC_ALL", std::nullopt};
    ScopedEnvironment messages_{"LC_MESSAGES", std::nullopt};
    ScopedEnvironment lang_{"LANG", "fr_BE.UTF-8"};
    UserDefaults d_{file()};
};

// Counts the notifications of one member.
template <class Signal>
std::shared_ptr<int> countChanges(AppSettings& s, Signal signal) {
    auto count = std::make_shared<int>(0);
    QObject::connect(&s, signal, [count] { ++*count; });
    return count;
}

CustomVoice voice(std::string id, double createdAt = 1.7e9) {
    return {std::move(id), "My voice", "minimax", Date{createdAt}};
}

TEST_F(AppSettingsTest, EmptyStoreGivesEveryDefaultAndWritesNothing) {
    AppSettings s(d_);
    EXPECT_EQ(s.imageModel(), "nano-banana-2");
    EXPECT_EQ(s.videoModel(), "seedance-1.5");
    EXPECT_EQ(s.voiceModel(), "eleven-v3");
    EXPECT_EQ(s.imageResolution(), "1K");
    EXPECT_TRUE(s.shareToCommunity());
    EXPECT_EQ(s.cloudURL(), AppSettings::builtInCloudURL);
    EXPECT_TRUE(s.cloudURL().starts_with("https://"));
    EXPECT_FALSE(s.mcpEnabled());
    EXPECT_EQ(s.mcpPort(), 19555);
    EXPECT_EQ(s.transcriptionLocale(), "fr-BE");  // from LANG
    EXPECT_EQ(s.agentModel(), "claude-opus-5");
    EXPECT_EQ(s.monthlyBudgetUSD(), 20.0);
    EXPECT_EQ(s.spentUSD(), 0.0);
    EXPECT_EQ(s.spentMonth(), "");
    EXPECT_TRUE(s.customVoices().empty());
    EXPECT_EQ(s.youtubeChannel(), "");
    EXPECT_EQ(s.googleClientID(), "");
    EXPECT_EQ(&s.defaults(), &d_);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(AppSettingsTest, EveryMemberRoundTripsWithItsKind) {
    const std::vector<CustomVoice> voices = {voice("v1", 1.7e9 + 0.25), voice("v2")};
    {
        AppSettings s(d_);
        s.setImageModel("flux");
        s.setVideoModel("kling");
        s.setVoiceModel("minimax-speech");
        s.setImageResolution("2K");
        s.setShareToCommunity(false);
        s.setCloudURL("https://cloud.test");
        s.setMcpEnabled(true);
        s.setMcpPort(8080);
        s.setTranscriptionLocale("ja-JP");
        s.setAgentModel("claude-sonnet");
        s.setMonthlyBudgetUSD(50.0);
        s.setSpentUSD(1.25);
        s.setSpentMonth("03/2026");
        s.setCustomVoices(voices);
        s.setYoutubeChannel("My channel");
        s.setGoogleClientID("client.apps.googleusercontent.com");
    }
    auto d = relaunch();
    AppSettings s(*d);
    EXPECT_EQ(s.imageModel(), "flux");
    EXPECT_EQ(s.videoModel(), "kling");
    EXPECT_EQ(s.voiceModel(), "minimax-speech");
    EXPECT_EQ(s.imageResolution(), "2K");
    EXPECT_FALSE(s.shareToCommunity());
    EXPECT_EQ(s.cloudURL(), "https://cloud.test");
    EXPECT_TRUE(s.mcpEnabled());
    EXPECT_EQ(s.mcpPort(), 8080);
    EXPECT_EQ(s.transcriptionLocale(), "ja-JP");
    EXPECT_EQ(s.agentModel(), "claude-sonnet");
    EXPECT_EQ(s.monthlyBudgetUSD(), 50.0);
    EXPECT_EQ(s.spentUSD(), 1.25);
    EXPECT_EQ(s.spentMonth(), "03/2026");
    EXPECT_EQ(s.customVoices(), voices);
    EXPECT_EQ(s.youtubeChannel(), "My channel");
    EXPECT_EQ(s.googleClientID(), "client.apps.googleusercontent.com");

    // Each under its member's name, in its own kind.
    EXPECT_EQ(d->text("imageModel"), "flux");
    EXPECT_EQ(d->boolean("shareToCommunity"), false);
    EXPECT_EQ(d->integer("mcpPort"), 8080);
    EXPECT_TRUE(std::holds_alternative<double>(d->value("monthlyBudgetUSD")->value));
    EXPECT_TRUE(std::holds_alternative<double>(d->value("spentUSD")->value));
    EXPECT_TRUE(d->data("customVoices").has_value());
    EXPECT_FALSE(d->contains("falKey"));
    EXPECT_FALSE(d->contains("anthropicKey"));
}

TEST_F(AppSettingsTest, StoredValuesAreReadAsEachKindOfMemberAllows) {
    struct Case {
        const char* key;
        DefaultsValue stored;
        std::function<void(const AppSettings&)> check;
    };
    const Case cases[] = {
        {"mcpPort", {std::string("8080")}, [](auto& s) { EXPECT_EQ(s.mcpPort(), 19555); }},
        {"mcpPort", {8080.0}, [](auto& s) { EXPECT_EQ(s.mcpPort(), 19555); }},
        {"mcpPort", {std::int64_t{1} << 40}, [](auto& s) { EXPECT_EQ(s.mcpPort(), 19555); }},
        {"mcpPort", {std::int64_t{8080}}, [](auto& s) { EXPECT_EQ(s.mcpPort(), 8080); }},
        {"shareToCommunity", {false}, [](auto& s) { EXPECT_FALSE(s.shareToCommunity()); }},
        {"shareToCommunity", {std::int64_t{0}}, [](auto& s) { EXPECT_TRUE(s.shareToCommunity()); }},
        {"mcpEnabled", {std::string("true")}, [](auto& s) { EXPECT_FALSE(s.mcpEnabled()); }},
        {"monthlyBudgetUSD",
         {std::string("50")},
         [](auto& s) { EXPECT_EQ(s.monthlyBudgetUSD(), 20.0); }},
        {"monthlyBudgetUSD", {false}, [](auto& s) { EXPECT_EQ(s.monthlyBudgetUSD(), 20.0); }},
        {"monthlyBudgetUSD", {7.5}, [](auto& s) { EXPECT_EQ(s.monthlyBudgetUSD(), 7.5); }},
        // The spending total takes any number, a Boolean and the leading number of a text.
        {"spentUSD", {std::int64_t{3}}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 3.0); }},
        {"spentUSD", {std::string("3")}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 3.0); }},
        {"spentUSD", {std::string(" 2.5 USD")}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 2.5); }},
        {"spentUSD", {std::string("-.5")}, [](auto& s) { EXPECT_EQ(s.spentUSD(), -0.5); }},
        {"spentUSD", {std::string("USD 2")}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 0.0); }},
        {"spentUSD", {std::string("inf")}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 0.0); }},
        {"spentUSD", {std::string("1e999")}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 0.0); }},
        {"spentUSD", {true}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 1.0); }},
        {"spentUSD", {DefaultsData{"3"}}, [](auto& s) { EXPECT_EQ(s.spentUSD(), 0.0); }},
        // Text members take a stored number as its text, and nothing else.
        {"imageModel", {std::int64_t{5}}, [](auto& s) { EXPECT_EQ(s.imageModel(), "5"); }},
        {"videoModel", {2.5}, [](auto& s) { EXPECT_EQ(s.videoModel(), "2.5"); }},
        {"spentMonth", {true}, [](auto& s) { EXPECT_EQ(s.spentMonth(), "1"); }},
        {"transcriptionLocale",
         {DefaultsData{"ja-JP"}},
         [](auto& s) { EXPECT_EQ(s.transcriptionLocale(), "fr-BE"); }},
        {"youtubeChannel",
         {std::vector<DefaultsValue>{{std::string("x")}}},
         [](auto& s) { EXPECT_EQ(s.youtubeChannel(), ""); }},
        {"customVoices",
         {std::string("[]")},
         [](auto& s) { EXPECT_TRUE(s.customVoices().empty()); }},
        {"customVoices",
         {DefaultsData{"not json"}},
         [](auto& s) { EXPECT_TRUE(s.customVoices().empty()); }},
        {"customVoices",
         {DefaultsData{"{\"id\":\"v\"}"}},
         [](auto& s) { EXPECT_TRUE(s.customVoices().empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        UserDefaults d(scratch_ / "case.json");
        d.set(c.key, c.stored);
        AppSettings s(d);
        c.check(s);
        EXPECT_EQ(d.value(c.key), c.stored);  // reading never rewrites
    }
}

TEST_F(AppSettingsTest, AssignmentAlwaysWritesButNotifiesOnlyOnChange) {
    AppSettings s(d_);
    auto text = countChanges(s, &AppSettings::imageModelChanged);
    auto flag = countChanges(s, &AppSettings::shareToCommunityChanged);
    auto port = countChanges(s, &AppSettings::mcpPortChanged);
    auto budget = countChanges(s, &AppSettings::monthlyBudgetUSDChanged);
    auto voices = countChanges(s, &AppSettings::customVoicesChanged);

    // The current (default) values: stored now, nobody told.
    s.setImageModel("nano-banana-2");
    s.setShareToCommunity(true);
    s.setMcpPort(19555);
    s.setMonthlyBudgetUSD(20.0);
    s.setCustomVoices({});
    EXPECT_EQ(relaunch()->text("imageModel"), "nano-banana-2");
    EXPECT_EQ(relaunch()->boolean("shareToCommunity"), true);
    EXPECT_EQ(relaunch()->integer("mcpPort"), 19555);
    EXPECT_EQ(relaunch()->number("monthlyBudgetUSD"), 20.0);
    EXPECT_EQ(relaunch()->data("customVoices"), DefaultsData{"[]"});
    for (const auto& n : {text, flag, port, budget, voices}) EXPECT_EQ(*n, 0);

    s.setImageModel("flux");
    s.setShareToCommunity(false);
    s.setMcpPort(8080);
    s.setMonthlyBudgetUSD(20.5);
    s.setCustomVoices({voice("v1")});
    for (const auto& n : {text, flag, port, budget, voices}) EXPECT_EQ(*n, 1);
    EXPECT_EQ(s.imageModel(), "flux");  // the new value is in place when observers run

    s.setCustomVoices({voice("v1")});  // element by element equal
    EXPECT_EQ(*voices, 1);
    s.setCustomVoices({voice("v1", 1.7e9 + 1)});
    EXPECT_EQ(*voices, 2);
}

TEST_F(AppSettingsTest, ObserversSeeTheNewValue) {
    AppSettings s(d_);
    std::string seen;
    QObject::connect(&s, &AppSettings::agentModelChanged, [&] { seen = s.agentModel(); });
    s.setAgentModel("claude-haiku");
    EXPECT_EQ(seen, "claude-haiku");
}

TEST_F(AppSettingsTest, DamagedVoicesAreSkippedNotTheWholeList) {
    d_.setData("customVoices", DefaultsData{R"([
        {"id": "a", "name": "Anna", "provider": "minimax", "createdAt": 700000000},
        {"id": "b", "name": "Ben", "createdAt": 700000001.5},
        {"id": "c", "name": "Cleo", "provider": "minimax", "createdAt": "yesterday"},
        {"id": "d", "name": "Dora", "provider": "minimax", "createdAt": 700000002.5}
    ])"});
    AppSettings s(d_);
    ASSERT_EQ(s.customVoices().size(), 2u);
    EXPECT_EQ(s.customVoices()[0].id, "a");
    EXPECT_EQ(s.customVoices()[0].createdAt, Date{978307200.0 + 700000000});
    EXPECT_EQ(s.customVoices()[1].id, "d");
    EXPECT_EQ(s.customVoices()[1].createdAt, Date{978307200.0 + 700000002.5});
}

TEST_F(AppSettingsTest, AVoiceListThatCannotBeWrittenKeepsTheStoredOne) {
    AppSettings s(d_);
    s.setCustomVoices({voice("kept")});
    const auto stored = relaunch()->data("customVoices");
    ASSERT_TRUE(stored);
    auto changed = countChanges(s, &AppSettings::customVoicesChanged);
    s.setCustomVoices({voice("kept"), voice("broken", std::nan(""))});
    EXPECT_EQ(relaunch()->data("customVoices"), stored);
    EXPECT_EQ(s.customVoices().size(), 2u);  // this session still has what it was given
    EXPECT_EQ(*changed, 1);
    auto d = relaunch();
    EXPECT_EQ(AppSettings(*d).customVoices(), std::vector<CustomVoice>{voice("kept")});
}

TEST(CustomVoice, JsonUsesSecondsSince2001) {
    const CustomVoice v{"id-1", "Name \xC3\xA9", "minimax", Date{978307200.0 + 86400.5}};
    const Json j = json::encode(v);
    EXPECT_EQ(j.at("createdAt"), 86400.5);
    EXPECT_EQ(j.at("provider"), "minimax");
    EXPECT_EQ(json::decode<CustomVoice>(json::parse(json::dump(j))), v);
    for (const char* key : {"id", "name", "provider", "createdAt"}) {
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(json::decode<CustomVoice>(missing), JsonDecodeError) << key;
    }
    const std::vector<CustomVoice> list = {v, voice("x")};
    EXPECT_EQ(decodeCustomVoices(*encodeCustomVoices(list)), list);
    EXPECT_EQ(hashValue(v), hashValue(CustomVoice(v)));
}

TEST(TranscriptionLocale, ChosenFromTheCommonLocales) {
    const std::pair<const char*, const char*> cases[] = {
        {"fr_BE", "fr-BE"},   {"fr-BE", "fr-BE"}, {"fr-LU", "fr-FR"}, {"zh-Hant-TW", "zh-CN"},
        {"pt_AO", "pt-BR"},   {"sw_KE", "en-US"}, {"en_US", "en-US"}, {"en-NZ", "en-US"},
        {"yue-CN", "yue-CN"}, {"de", "de-DE"},    {"ja_JP", "ja-JP"}, {"en-US-POSIX", "en-US"},
        {"es_AR", "es-ES"},   {"", "en-US"},
    };
    for (const auto& [system, expected] : cases)
        EXPECT_EQ(AppSettings::chooseTranscriptionLocale(system), expected) << system;
}

TEST(TranscriptionLocale, DefaultFollowsTheEnvironment) {
    const std::pair<const char*, const char*> cases[] = {
        {"pt_AO.UTF-8", "pt-BR"},
        {"sw_KE.UTF-8", "en-US"},
        {"de_CH.UTF-8@euro", "de-CH"},
        {"C.UTF-8", "en-US"},
    };
    for (const auto& [lcAll, expected] : cases) {
        ScopedEnvironment all("LC_ALL", lcAll);
        EXPECT_EQ(AppSettings::defaultTranscriptionLocale(), expected) << lcAll;
    }
}

TEST_F(AppSettingsTest, SpendingAddsWithinAMonthAndStartsAgainInANewOne) {
    ScopedEnvironment all("LC_ALL", "en_US.UTF-8");
    AppSettings s(d_);
    const std::string month = AppSettings::currentMonthText();
    ASSERT_FALSE(month.empty());

    s.setSpentMonth(month);
    s.setSpentUSD(1.0);
    s.addSpending(0.5);
    EXPECT_EQ(s.spentUSD(), 1.5);
    EXPECT_EQ(s.spentMonth(), month);

    s.setSpentMonth("01/1999");
    auto total = countChanges(s, &AppSettings::spentUSDChanged);
    s.addSpending(0.5);
    EXPECT_EQ(s.spentMonth(), month);
    EXPECT_EQ(s.spentUSD(), 0.5);
    EXPECT_EQ(*total, 2);  // back to 0, then the amount
    EXPECT_EQ(relaunch()->number("spentUSD"), 0.5);
    EXPECT_EQ(relaunch()->text("spentMonth"), month);

    // The same month written another way (the user changed region) counts as a new month.
    ScopedEnvironment swedish("LC_ALL", "sv_SE.UTF-8");
    ASSERT_NE(AppSettings::currentMonthText(), month);
    s.addSpending(2.0);
    EXPECT_EQ(s.spentUSD(), 2.0);
    EXPECT_EQ(s.spentMonth(), AppSettings::currentMonthText());
}

TEST_F(AppSettingsTest, ServiceKeysLiveInTheKeychain) {
    PELMORA_REQUIRE_TEST_KEYRING();
    testing::KeyringLock lock;
    ASSERT_TRUE(writeKeychainItem(KeychainKey::fal, ""));
    ASSERT_TRUE(writeKeychainItem(KeychainKey::anthropic, "sk-ant-\xC3\xA9"));
    {
        AppSettings s(d_);
        EXPECT_EQ(s.falKey(), "");
        EXPECT_EQ(s.anthropicKey(), "sk-ant-\xC3\xA9");

        auto changed = countChanges(s, &AppSettings::falKeyChanged);
        EXPECT_TRUE(s.setFalKey("fal-123"));
        EXPECT_EQ(readKeychainItem(KeychainKey::fal), "fal-123");
        EXPECT_TRUE(s.setFalKey("fal-123"));
        EXPECT_EQ(*changed, 1);
        EXPECT_FALSE(relaunch()->contains("falKey"));
    }
    {
        AppSettings s(d_);
        EXPECT_EQ(s.falKey(), "fal-123");
        EXPECT_TRUE(s.setFalKey(""));
        EXPECT_TRUE(s.setAnthropicKey(""));
        EXPECT_EQ(readKeychainItem(KeychainKey::fal), std::nullopt);
    }
    AppSettings s(d_);
    EXPECT_EQ(s.falKey(), "");
    EXPECT_EQ(s.anthropicKey(), "");
}

TEST(SharedAppSettings, OneInstanceOnTheStandardDefaults) {
    ScratchFolder scratch;
    ScopedEnvironment config("XDG_CONFIG_HOME", scratch.path().string());
    AppSettings& s = AppSettings::shared();
    EXPECT_EQ(&s, &AppSettings::shared());
    EXPECT_EQ(&s.defaults(), &UserDefaults::standard());
    EXPECT_EQ(s.defaults().file(), scratch / "pelmora" / "defaults.json");
}

}  // namespace
}  // namespace pelmora
