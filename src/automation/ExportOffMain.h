#pragma once
// The scenes' exports block on a worker while the run's main thread keeps taking events.

#include <exception>
#include <functional>
#include <string>

#include "platform/core/Task.h"

namespace pelmora::Shots {

// Runs a blocking export on the worker pool and resumes on the main thread; the failure it
// threw, or null.
Task<std::exception_ptr> exportOffMain(std::function<void()> work);

// The failure's own message ("unknown error" for a throw that is no exception).
std::string failureMessage(const std::exception_ptr& failure);

}  // namespace pelmora::Shots
