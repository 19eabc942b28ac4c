#pragma once
// The on-device writing model installed for the carousel writer and the agent, writing with the
// model the settings chose: at once, and on every change of the settings.

class QObject;

namespace pelmora {

class AppSettings;

// Installs the on-device chat model and hands it the settings' choice now and whenever it
// changes, while `context` lives.
void followWritingModelChoice(AppSettings& settings, QObject* context);

}  // namespace pelmora
