#pragma once
// A model fetched in the background at its first question, once per process: the classical
// path answers until it is there. Kept as a static, so ending the process cancels a fetch under
// way (a download must not outlive what it runs on).

#include <functional>
#include <mutex>
#include <thread>

namespace pelmora {

class FirstUseFetch {
public:
    ~FirstUseFetch();
    // Runs `install` on a thread of its own the first time; later calls do nothing. A failure
    // (no network, no room) is the caller's install's to swallow: the fallback keeps answering.
    void start(std::function<void()> install);

private:
    std::once_flag started_;
    std::thread worker_;
};

}  // namespace pelmora
