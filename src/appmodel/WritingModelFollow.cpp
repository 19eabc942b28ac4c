/*
 * Installs the on-device chat model once, then passes on the chosen repo, first directly and
 * afterwards from the settings' change signal.
 */
#include "appmodel/WritingModelFollow.h"

#include <QObject>

#include "cloud/OnDeviceChat.h"
#include "cloud/WritingModelChoice.h"
#include "state/AppSettings.h"

namespace pelmora {

void followWritingModelChoice(AppSettings& settings, QObject* context) {
    installOnDeviceModel(makeOnDeviceChatModel());
    const auto apply = [&settings] { setWritingModelRepo(settings.writingModel()); };
    apply();
    QObject::connect(&settings, &AppSettings::writingModelChanged, context, apply);
}

}  // namespace pelmora
