/*
 * Turns the callback style of the model client into something a task can await. The wait is given
 * a function that starts the request and returns another that cancels it; the reply is translated
 * into a task result on the way back. The structured variant only packs its arguments into such a
 * start function.
 */
#include "cloud/AwaitClaude.h"

#include <memory>
#include <utility>

namespace pelmora {

using Json = nlohmann::json;

AwaitCompletion<Json> awaitClaude(std::function<ClaudeCall(ClaudeClient::ReplyCompletion)> start,
                                  CancelToken cancel) {
    return AwaitCompletion<Json>(
        [start = std::move(start)](AwaitCompletion<Json>::Done done) {
            ClaudeCall call = start([done = std::move(done)](Outcome<Json> reply) {
                TaskResult<Json> result;
                if (reply.ok()) {
                    // Slot 1 holds the value, slot 0 the error.
                    result.outcome.emplace<1>(std::move(reply).get());
                } else {
                    result.outcome.emplace<0>(reply.error());
                }
                done(std::move(result));
            });
            // Shared with the stop function, which keeps the handle alive for as long as
            // cancelling is possible.
            auto handle = std::make_shared<ClaudeCall>(std::move(call));
            return AwaitCompletion<Json>::Stop([handle] { handle->cancel(); });
        },
        std::move(cancel));
}

AwaitCompletion<Json> awaitStructured(ClaudeClient& client, std::string system, Json content,
                                      Json schema, int maxTokens,
                                      ClaudeClient::Configuration configuration,
                                      CancelToken cancel) {
    return awaitClaude(
        [&client, system = std::move(system), content = std::move(content),
         schema = std::move(schema), maxTokens,
         configuration = std::move(configuration)](ClaudeClient::ReplyCompletion done) {
            return client.structured(system, content, schema, maxTokens, configuration, nullptr,
                                     std::move(done));
        },
        std::move(cancel));
}

}  // namespace pelmora
