#pragma once

#include <filesystem>

namespace pelmora {

// Each function reads the environment at the moment it is called and returns an absolute path;
// callers that need a value fixed for the process keep the first answer. Nothing is created.

// The application's data folder: PELMORA_HOME when it is set and not empty (a relative value is
// taken against the current directory), else "$XDG_DATA_HOME/Pelmora", else
// "~/.local/share/Pelmora".
std::filesystem::path resolveDataFolder();

// The user's movies folder: $XDG_VIDEOS_DIR, else the XDG_VIDEOS_DIR entry of
// "$XDG_CONFIG_HOME/user-dirs.dirs", else "~/Videos".
std::filesystem::path resolveMoviesFolder();

// The application's configuration folder: "$XDG_CONFIG_HOME/pelmora", else "~/.config/pelmora".
std::filesystem::path resolveConfigFolder();

// The user's home folder: $HOME, else the password database entry, else "/".
std::filesystem::path resolveHomeFolder();

}  // namespace pelmora
