#pragma once
// The application's one update check, kept by the application model: the menu command, the
// launch and the home screen's card all reach the same one.

namespace pelmora {

class AppModel;
class UpdateCenter;

// Made on first use, on the model's account, settings store and the shared HTTP client.
UpdateCenter& updateCenterOf(AppModel& app);

}  // namespace pelmora
