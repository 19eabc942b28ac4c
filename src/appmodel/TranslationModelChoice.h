#pragma once
// The neural translation model the settings chose, reaching the translator at once and on
// every change of the settings.

class QObject;

namespace pelmora {

class AppSettings;

// Hands the settings' translation model to the translator now and whenever it changes, while
// `context` lives.
void followTranslationModelChoice(AppSettings& settings, QObject* context);

}  // namespace pelmora
