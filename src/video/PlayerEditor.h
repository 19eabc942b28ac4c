#pragma once
// What the montage player reads and writes of the editor it follows; the project editor
// implements it.

#include <cstdint>
#include <functional>

#include "model/Project.h"

namespace pelmora {

// What the player reads and writes of the editor it follows (the project editor is one).
class PlayerEditor {
public:
    virtual const Project& getProject() const = 0;
    virtual const std::int64_t& getRevision() const = 0;
    virtual const double& getPlayhead() const = 0;
    virtual void setPlayhead(double playhead) = 0;
    virtual const bool& getIsPlaying() const = 0;
    virtual void setIsPlaying(bool playing) = 0;
    virtual void setTimelineDidChange(std::function<void()> callback) = 0;

protected:
    ~PlayerEditor() = default;
};

}  // namespace pelmora
