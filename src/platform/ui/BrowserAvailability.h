#pragma once
// Whether a link handed to the desktop can show up in a browser here: a display to show it on
// and a handler to take it (xdg-open and a default browser xdg-mime names). Without them opening a link does nothing visible, so the
// caller shows the link itself. Main thread.

#include <optional>

#include <QGuiApplication>
#include <QStandardPaths>

#include "platform/ui/FileManagerAvailability.h"

namespace pelmora::BrowserAvailability {

// What the check answers in place of looking (tests); none looks.
inline std::optional<bool>& overridden() {
    static std::optional<bool> value;
    return value;
}

inline void setOverride(std::optional<bool> value) { overridden() = value; }

inline bool canShowLinks() {
    if (overridden()) return *overridden();
    // xdg-open with no browser behind it takes the link and shows nothing.
    return FileManagerAvailability::hasDefaultHandler("x-scheme-handler/https");
}

}  // namespace pelmora::BrowserAvailability
