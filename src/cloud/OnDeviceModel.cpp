/*
 * Keeps one process-wide model pointer behind a mutex: reading hands out a shared copy, so a
 * caller's model survives a later install, and installing swaps in the new pointer and returns the
 * old.
 */
#include "cloud/OnDeviceModel.h"

#include <mutex>
#include <utility>

namespace pelmora {

namespace {

std::mutex& modelMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<OnDeviceLanguageModel>& installedModel() {
    static std::shared_ptr<OnDeviceLanguageModel> model;
    return model;
}

}  // namespace

std::shared_ptr<OnDeviceLanguageModel> onDeviceModel() {
    std::lock_guard lock(modelMutex());
    return installedModel();
}

std::shared_ptr<OnDeviceLanguageModel> installOnDeviceModel(
    std::shared_ptr<OnDeviceLanguageModel> model) {
    std::lock_guard lock(modelMutex());
    return std::exchange(installedModel(), std::move(model));
}

}  // namespace pelmora
