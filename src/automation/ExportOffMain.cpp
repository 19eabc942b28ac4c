/*
 * Runs blocking work through onWorker and hands back what it threw, or null on success;
 * failureMessage rethrows that pointer to read its text, so it needs a non-null one.
 */
#include "automation/ExportOffMain.h"

#include <stdexcept>

namespace pelmora::Shots {

Task<std::exception_ptr> exportOffMain(std::function<void()> work) {
    std::exception_ptr failure;
    try {
        auto running = onWorker(std::move(work));
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failure;
}

std::string failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace pelmora::Shots
