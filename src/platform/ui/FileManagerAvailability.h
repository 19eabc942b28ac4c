#pragma once
// Whether "show in the file manager" can show anything here, and whether a default handler
// takes a kind of link or file: a file manager on the session bus, or a display, xdg-open and a
// handler xdg-mime names. Without them the desktop does nothing visible, so the caller shows
// the path (or the link) itself. Main thread.

#include <optional>
#include <string>

namespace pelmora::FileManagerAvailability {

// What the check answers in place of looking (tests); none looks.
std::optional<bool>& overridden();
inline void setOverride(std::optional<bool> value) { overridden() = value; }

bool canRevealFiles();

// True when a display and xdg-open are here and xdg-mime names a default handler for the
// MIME type ("inode/directory", "x-scheme-handler/https"); waits at most a second for it.
bool hasDefaultHandler(const std::string& mimeType);

// The text shown in place of a file manager that did not answer.
inline constexpr std::string_view noFileManagerText =
    "No file manager could be opened on this computer. The file is here: ";

}  // namespace pelmora::FileManagerAvailability
