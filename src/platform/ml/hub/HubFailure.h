#pragma once
// Why a model file couldn't be had, before it becomes the user's message (ModelHub.cpp).

#include <stdexcept>
#include <string>

namespace pelmora::ml {

class HubFailure : public std::runtime_error {
public:
    enum class Kind {
        offline,      // downloads are switched off (HF_HUB_OFFLINE)
        noNetwork,    // the hub couldn't be reached
        timedOut,     // the hub stopped answering
        notServed,    // the hub has no such model or file (404, 401, 403)
        hubRefused,   // another answer from the hub, or one without what a hub sends
        wrongSize,
        wrongHash,
        cancelled,
        diskFull,
        writeFailed,  // the cache can't be written for another reason
    };
    HubFailure(Kind kind, std::string file, const std::string& detail)
        : std::runtime_error(detail), kind_(kind), file_(std::move(file)) {}

    Kind kind() const { return kind_; }
    // The repo's file it is about ("model.safetensors").
    const std::string& file() const { return file_; }

private:
    Kind kind_;
    std::string file_;
};

}  // namespace pelmora::ml
