/*
 * Pushes the chosen translation repo into the translator through one lambda, called once directly
 * because the signal reports only later changes.
 */
#include "appmodel/TranslationModelChoice.h"

#include <QObject>

#include "platform/language/NeuralTranslation.h"
#include "state/AppSettings.h"

namespace pelmora {

void followTranslationModelChoice(AppSettings& settings, QObject* context) {
    const auto apply = [&settings] { setTranslationModelRepo(settings.translationModel()); };
    apply();
    QObject::connect(&settings, &AppSettings::translationModelChanged, context, apply);
}

}  // namespace pelmora
