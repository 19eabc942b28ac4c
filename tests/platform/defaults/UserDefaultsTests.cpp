#include "platform/defaults/UserDefaults.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

class UserDefaultsTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return scratch_ / "config" / "defaults.json"; }
    ScratchFolder scratch_;
};

TEST_F(UserDefaultsTest, EveryKindSurvivesAReloadWithItsKind) {
    const std::pair<const char*, DefaultsValue> cases[] = {
        {"flag", {true}},
        {"port", {std::int64_t{19555}}},
        {"big", {std::numeric_limits<std::int64_t>::min()}},
        {"budget", {20.0}},  // a whole number stays floating point
        {"fraction", {0.1}},
        {"text", {std::string("8080")}},
        {"accented", {std::string("r\xC3\xA9sum\xC3\xA9")}},
        {"empty", {std::string()}},
        {"blob", {DefaultsData{std::string("\0\xFF[]{}", 6)}}},
        {"list",
         {std::vector<DefaultsValue>{
             {false}, {std::int64_t{2}}, {std::string("x")}, {std::vector<DefaultsValue>{{1.5}}}}}},
    };
    {
        UserDefaults d(file());
        for (const auto& [key, value] : cases) EXPECT_TRUE(d.set(key, value)) << key;
    }
    UserDefaults reloaded(file());
    for (const auto& [key, value] : cases) EXPECT_EQ(reloaded.value(key), value) << key;
}

TEST_F(UserDefaultsTest, TypedReadsNeverMixKinds) {
    UserDefaults d(file());
    d.setText("text", "8080");
    d.setInteger("integer", 1);
    d.setNumber("float", 2.5);
    d.setBoolean("bool", true);
    d.setData("data", {"bytes"});

    EXPECT_EQ(d.integer("text"), std::nullopt);
    EXPECT_EQ(d.number("text"), std::nullopt);
    EXPECT_EQ(d.data("text"), std::nullopt);
    EXPECT_EQ(d.boolean("integer"), std::nullopt);
    EXPECT_EQ(d.text("integer"), std::nullopt);
    EXPECT_EQ(d.integer("float"), std::nullopt);
    EXPECT_EQ(d.integer("bool"), std::nullopt);
    EXPECT_EQ(d.text("data"), std::nullopt);
    EXPECT_EQ(d.boolean("missing"), std::nullopt);

    EXPECT_EQ(d.text("text"), "8080");
    EXPECT_EQ(d.integer("integer"), 1);
    EXPECT_EQ(d.number("integer"), 1.0);  // an integer is also a number
    EXPECT_EQ(d.number("float"), 2.5);
    EXPECT_EQ(d.boolean("bool"), true);
    EXPECT_EQ(d.data("data"), DefaultsData{"bytes"});
}

TEST_F(UserDefaultsTest, EachAssignmentIsOnDiskAtOnce) {
    UserDefaults d(file());
    EXPECT_FALSE(std::filesystem::exists(file()));  // nothing written until assigned
    d.setText("homeMode", "montage");
    EXPECT_EQ(UserDefaults(file()).text("homeMode"), "montage");
    d.setText("homeMode", "design");
    EXPECT_EQ(UserDefaults(file()).text("homeMode"), "design");
    EXPECT_TRUE(d.remove("homeMode"));
    EXPECT_FALSE(UserDefaults(file()).contains("homeMode"));
    // Only the file itself is left in the folder: no temporary files.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(UserDefaultsTest, ValuesJsonCannotHoldAreRefusedAndNothingChanges) {
    UserDefaults d(file());
    d.setNumber("budget", 20.0);
    const std::string before = testing::readFile(file());
    EXPECT_FALSE(d.setNumber("budget", std::nan("")));
    EXPECT_FALSE(d.setNumber("other", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(d.setText("name", "caf\xE9"));
    EXPECT_FALSE(d.setArray("list", {{1.0}, {-std::numeric_limits<double>::infinity()}}));
    EXPECT_EQ(d.number("budget"), 20.0);
    EXPECT_FALSE(d.contains("other"));
    EXPECT_FALSE(d.contains("list"));
    EXPECT_EQ(testing::readFile(file()), before);
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    const std::string broken = "{\"homeMode\": {\"text\": \"montage\"";  // cut short
    scratch_.write("config/defaults.json", broken);
    UserDefaults d(file());
    EXPECT_EQ(d.text("homeMode"), std::nullopt);
    EXPECT_TRUE(d.setText("imageModel", "x"));
    EXPECT_EQ(testing::readFile(scratch_ / "config/defaults.json.unreadable"), broken);
    EXPECT_EQ(UserDefaults(file()).text("imageModel"), "x");
}

// Text nesting `levels` arrays deep.
std::string nested(int levels, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(levels), '[') + inner +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Nothing nested deeper than any setting is walked by recursion: such a file is unreadable,
// kept aside at the first write, and every unreadable file is kept beside the earlier ones.
TEST_F(UserDefaultsTest, DeeplyNestedFilesAreKeptAsideAndWritesGoOn) {
    std::string tagged;
    for (int i = 0; i < 40000; ++i) tagged += "{\"array\": [";
    tagged += "{\"integer\": 1}";
    for (int i = 0; i < 40000; ++i) tagged += "]}";
    const std::string files[] = {
        "{\"deep\": " + tagged + ", \"homeMode\": {\"text\": \"montage\"}}",
        "{\"any\": " + nested(100000) + "}",
        "{\"cut\": ",
    };
    for (const std::string& content : files) {
        scratch_.write("config/defaults.json", content);
        UserDefaults d(file());
        EXPECT_EQ(d.value("deep"), std::nullopt);
        EXPECT_EQ(d.text("homeMode"), std::nullopt);
        EXPECT_TRUE(d.setText("imageModel", "x"));
        EXPECT_EQ(UserDefaults(file()).text("imageModel"), "x");
    }
    // (Compared without printing the deep files on a failure.)
    EXPECT_TRUE(testing::readFile(scratch_ / "config/defaults.json.unreadable") == files[0]);
    EXPECT_TRUE(testing::readFile(scratch_ / "config/defaults.json.unreadable.2") == files[1]);
    EXPECT_TRUE(testing::readFile(scratch_ / "config/defaults.json.unreadable.3") == files[2]);

    // Values are refused at the same depth, so the file always reads back.
    UserDefaults d(file());
    DefaultsValue deep{std::int64_t{1}};
    for (int i = 0; i < 100; ++i) deep = DefaultsValue{std::vector<DefaultsValue>{deep}};
    EXPECT_FALSE(d.set("deep", deep));
    DefaultsValue shallow{std::int64_t{1}};
    for (int i = 0; i < 20; ++i) shallow = DefaultsValue{std::vector<DefaultsValue>{shallow}};
    EXPECT_TRUE(d.set("shallow", shallow));
    EXPECT_EQ(UserDefaults(file()).value("shallow"), shallow);
}

TEST_F(UserDefaultsTest, MalformedEntriesReadAsNothingAndAreKeptOnWrite) {
    scratch_.write("config/defaults.json", R"({
        "port": {"integer": 8080.5},
        "flag": {"boolean": 1},
        "blob": {"data": "not base64!"},
        "bare": 5,
        "future": {"dictionary": {"a": {"text": "b"}}},
        "good": {"text": "kept"}
    })");
    UserDefaults d(file());
    for (const char* key : {"port", "flag", "blob", "bare", "future"}) {
        EXPECT_TRUE(d.contains(key)) << key;
        EXPECT_EQ(d.value(key), std::nullopt) << key;
    }
    EXPECT_EQ(d.text("good"), "kept");
    d.setInteger("port", 1);
    UserDefaults reloaded(file());
    EXPECT_EQ(reloaded.integer("port"), 1);
    EXPECT_TRUE(reloaded.contains("future"));
    EXPECT_EQ(reloaded.text("good"), "kept");
}

TEST_F(UserDefaultsTest, AFailedWriteIsReported) {
    scratch_.write("blocker", "a file where a folder should be");
    UserDefaults d(scratch_ / "blocker" / "defaults.json");
    EXPECT_FALSE(d.setText("key", "value"));
}

TEST(StandardUserDefaults, LiveInTheConfigurationFolder) {
    ScratchFolder scratch;
    testing::ScopedEnvironment config("XDG_CONFIG_HOME", scratch.path().string());
    UserDefaults& d = UserDefaults::standard();
    EXPECT_EQ(d.file(), scratch / "pelmora" / "defaults.json");
    EXPECT_EQ(&d, &UserDefaults::standard());
    d.setBoolean("mcpEnabled", true);
    EXPECT_EQ(UserDefaults(scratch / "pelmora" / "defaults.json").boolean("mcpEnabled"), true);
}

}  // namespace
}  // namespace pelmora
