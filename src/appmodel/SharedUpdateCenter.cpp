/*
 * Finds the update center among the application model's direct children and otherwise creates it
 * with the model as parent, so later calls find the same one.
 */
#include "appmodel/SharedUpdateCenter.h"

#include "appmodel/AppModel.h"
#include "cloud/UpdateCenter.h"
#include "platform/net/HttpClient.h"

namespace pelmora {

UpdateCenter& updateCenterOf(AppModel& app) {
    if (auto* center = app.findChild<UpdateCenter*>(QString(), Qt::FindDirectChildrenOnly))
        return *center;
    return *new UpdateCenter(app.getAccount(), app.getSettings().defaults(), HttpClient::shared(),
                             &app);
}

}  // namespace pelmora
