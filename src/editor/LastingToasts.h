#pragma once
// Toast texts that stay on screen until the user clicks them away (or another toast replaces
// them): failures whose reason has to be read, which a toast on the clock would take away
// before that. The window's toast keeps such a text and makes its pill clickable. Main thread.

#include <set>
#include <string>

#include "editor/EditorHost.h"
#include "editor/Toast.h"

namespace pelmora::LastingToasts {

inline std::set<std::string>& lastingTexts() {
    static std::set<std::string> texts;
    return texts;
}

// Shows the toast, kept until clicked away.
inline void show(EditorHost& host, const std::string& message, Toast::Style style) {
    lastingTexts().insert(message);
    host.showToast(message, style);
}

// Whether a toast of this text stays until clicked away.
inline bool isLasting(const std::string& message) { return lastingTexts().contains(message); }

}  // namespace pelmora::LastingToasts
