#pragma once
// The AI pane's model cards over a loopback hub and a cache of the test's own: stand-in
// checkpoints are served under a model's name and fetched by our client, as a download would.

#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/ml/hub/ModelHub.h"
#include "state/AppSettings.h"
#include "support/HubTestServer.h"
#include "ui/settings/AISettings.h"
#include "ui/settings/SettingsFixture.h"

namespace pelmora::testing {

class ModelCardTest : public SettingsTest {
protected:
    // Serves `files` of `repo`: random weights of `weightBytes`, the other files "{}".
    void serveStandIn(const std::string& repo, const std::vector<std::string>& files,
                      std::size_t weightBytes, unsigned seed) {
        for (const std::string& file : files)
            hub_.addFile(repo, file,
                         {file == "model.safetensors" ? randomBytes(weightBytes, seed) : "{}",
                          file == "model.safetensors"});
    }
    // The same, fetched into the cache.
    void installStandIn(const std::string& repo, const std::vector<std::string>& files,
                        std::size_t weightBytes, unsigned seed) {
        serveStandIn(repo, files, weightBytes, seed);
        ml::ensureModelFiles(repo, files);
    }

    // The settings window on its AI pane.
    AISettings& aiPane() {
        SettingsView& view = window();
        view.setTab("ai");
        settle();
        return paneOf<AISettings>(view);
    }
    AppSettings& settings() { return app->getSettings(); }

    HubTestServer hub_;
    ScratchFolder cache_;
    ScopedEnvironment cacheVariable_{"HF_HUB_CACHE", cache_.path().string()};
    ScopedEnvironment endpoint_{"HF_ENDPOINT", hub_.url()};
};

}  // namespace pelmora::testing
