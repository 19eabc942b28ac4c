/*
 * Runs a model's install on one background thread and fetches hub files with a progress share. A
 * start first passes the process-wide held flag, then the once-flag; the destructor has running
 * fetches ended before it waits for the worker.
 */
#include "platform/vision/FirstUseFetch.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "platform/ml/hub/ModelHub.h"

namespace pelmora {

FirstUseFetch::~FirstUseFetch() {
    if (!worker_.joinable()) return;
    // Must come before the join, which would otherwise wait for as long as the install keeps
    // downloading.
    ml::endModelFetches(std::chrono::seconds(5));
    worker_.join();
}

namespace {

std::atomic<bool>& heldFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

void FirstUseFetch::setHeld(bool held) { heldFlag().store(held); }

bool FirstUseFetch::held() { return heldFlag().load(); }

void FirstUseFetch::start(std::function<void()> install) {
    // Checked outside call_once, so a held call does not spend started_.
    if (held()) return;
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

void fetchModelFiles(const std::string& repo, const std::vector<std::string>& files,
                     const std::function<void(double fraction)>& progress,
                     const std::atomic<bool>* cancel) {
    try {
        ml::ensureModelFiles(
            repo, files,
            [&](const ml::ModelFetchProgress& fetched) {
                // An unknown total (0) reports nothing, which avoids dividing by it; 30 of 120
                // bytes reports 0.25.
                if (progress && fetched.totalBytes > 0)
                    progress(std::clamp(double(fetched.doneBytes) / double(fetched.totalBytes), 0.0, 1.0));
            },
            cancel);
    } catch (const ml::ModelHubError& error) {
        throw std::runtime_error(error.what());
    }
}

}  // namespace pelmora
