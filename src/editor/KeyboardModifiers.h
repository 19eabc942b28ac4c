#pragma once
// The modifier keys held down at this moment, asked of the window system. Tests install a
// query of their own, since no one presses keys during a test run.

#include <functional>

#include <Qt>

namespace pelmora {

using ModifierQuery = std::function<Qt::KeyboardModifiers()>;

// The modifiers held now: from the installed query, else from the window system (none without
// a running QGuiApplication).
Qt::KeyboardModifiers queryKeyboardModifiers();

// Installs `query` for every later call and answers the one it replaces; an empty query
// restores the window system's.
ModifierQuery setModifierQuery(ModifierQuery query);

}  // namespace pelmora
