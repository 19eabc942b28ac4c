#include "platform/vision/FirstUseFetch.h"

#include <chrono>
#include <exception>

#include "platform/ml/hub/ModelHub.h"

namespace pelmora {

FirstUseFetch::~FirstUseFetch() {
    if (!worker_.joinable()) return;
    ml::endModelFetches(std::chrono::seconds(5));
    worker_.join();
}

void FirstUseFetch::start(std::function<void()> install) {
    std::call_once(started_, [this, &install] {
        worker_ = std::thread([install = std::move(install)] {
            try {
                install();
            } catch (const std::exception&) {
                // No network or no room: the fallback keeps answering.
            }
        });
    });
}

}  // namespace pelmora
