#pragma once
// Whether a link handed to the desktop can show up in a browser here: a display to show it on
// and a handler to take it (xdg-open). Without them opening a link does nothing visible, so the
// caller shows the link itself. Main thread.

#include <optional>

#include <QGuiApplication>
#include <QStandardPaths>

namespace pelmora::BrowserAvailability {

// What the check answers in place of looking (tests); none looks.
inline std::optional<bool>& overridden() {
    static std::optional<bool> value;
    return value;
}

inline void setOverride(std::optional<bool> value) { overridden() = value; }

inline bool canShowLinks() {
    if (overridden()) return *overridden();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

}  // namespace pelmora::BrowserAvailability
