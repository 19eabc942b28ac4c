#include "platform/core/StandardFolders.h"

#include <gtest/gtest.h>

#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;
using Env = std::optional<std::string>;

TEST(StandardFolders, DataFolder) {
    ScratchFolder home;
    const std::string h = home.path().string();
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        Env pelmoraHome, dataHome;
        std::string expected;
    } cases[] = {
        {"/srv/pelmora", "/x/data", "/srv/pelmora"},
        {"/srv/pelmora/", std::nullopt, "/srv/pelmora"},
        {"relative/home", std::nullopt, cwd + "/relative/home"},
        {"", "/x/data", "/x/data/Pelmora"},
        {std::nullopt, "/x/data", "/x/data/Pelmora"},
        {std::nullopt, "", h + "/.local/share/Pelmora"},
        {std::nullopt, "relative/data", h + "/.local/share/Pelmora"},
        {std::nullopt, std::nullopt, h + "/.local/share/Pelmora"},
    };
    ScopedEnvironment homeVariable("HOME", h);
    for (const auto& c : cases) {
        ScopedEnvironment pelmora("PELMORA_HOME", c.pelmoraHome);
        ScopedEnvironment data("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(resolveDataFolder(), std::filesystem::path(c.expected))
            << c.pelmoraHome.value_or("(unset)") << " " << c.dataHome.value_or("(unset)");
    }
}

TEST(StandardFolders, MoviesFolder) {
    ScratchFolder home;
    const std::string h = home.path().string();
    const struct {
        Env videosDir;
        std::string userDirs;  // content of ~/.config/user-dirs.dirs, none when empty
        std::string expected;
    } cases[] = {
        {"/media/films", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/media/films"},
        {std::nullopt, "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n", h + "/Filme"},
        {std::nullopt, "XDG_VIDEOS_DIR=\"/srv/videos/\"\n", "/srv/videos"},
        {std::nullopt, "XDG_VIDEOS_DIR=\"$HOME/\"\n", h + "/Videos"},
        {std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", h + "/Videos"},
        {"relative", "", h + "/Videos"},
        {std::nullopt, "", h + "/Videos"},
    };
    ScopedEnvironment homeVariable("HOME", h);
    ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    for (const auto& c : cases) {
        std::filesystem::remove(home / ".config/user-dirs.dirs");
        if (!c.userDirs.empty()) home.write(".config/user-dirs.dirs", c.userDirs);
        ScopedEnvironment videos("XDG_VIDEOS_DIR", c.videosDir);
        EXPECT_EQ(resolveMoviesFolder(), std::filesystem::path(c.expected)) << c.userDirs;
    }
}

TEST(StandardFolders, ConfigFolder) {
    ScratchFolder home;
    const std::string h = home.path().string();
    ScopedEnvironment homeVariable("HOME", h);
    const struct {
        Env configHome;
        std::string expected;
    } cases[] = {
        {"/x/config", "/x/config/pelmora"},
        {"", h + "/.config/pelmora"},
        {std::nullopt, h + "/.config/pelmora"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(resolveConfigFolder(), std::filesystem::path(c.expected));
    }
}

}  // namespace
}  // namespace pelmora
