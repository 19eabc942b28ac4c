#pragma once
// A language model request awaited inside a task: the reply, or the error it ended with, and
// the task's cancellation also ends the request.
//
//   AwaitCompletion<Json> reply = awaitStructured(client, system, content, schema, 4096,
//                                                 configuration, cancel);
//   Json answer = co_await reply;

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/ClaudeClient.h"
#include "platform/core/AwaitCompletion.h"
#include "platform/core/Cancellation.h"

namespace pelmora {

// `start` sends the request with the completion it is given and returns its handle.
AwaitCompletion<nlohmann::json> awaitClaude(
    std::function<ClaudeCall(ClaudeClient::ReplyCompletion)> start, CancelToken cancel);

// `ClaudeClient::structured`, awaited.
AwaitCompletion<nlohmann::json> awaitStructured(ClaudeClient& client, std::string system,
                                                nlohmann::json content, nlohmann::json schema,
                                                int maxTokens,
                                                ClaudeClient::Configuration configuration,
                                                CancelToken cancel);

}  // namespace pelmora
