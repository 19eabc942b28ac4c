#pragma once
// The account's cloud calls awaited inside a Task, with the task's cancellation: a failure of
// the call is thrown by the wait, and cancelling stops the transfer.
//
//   AwaitCompletion<nlohmann::json> answer = awaitCloudRequest(account, path, "POST", body, key, cancel);
//   nlohmann::json reply = co_await answer;
//
// `account` must outlive the wait.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cloud/AccountCenter.h"
#include "platform/core/AwaitCompletion.h"

namespace pelmora {

template <class T>
TaskResult<T> taskResultOf(Outcome<T> outcome) {
    TaskResult<T> result;
    if (outcome.ok()) {
        result.outcome.template emplace<1>(std::move(outcome).get());
    } else {
        result.outcome.template emplace<0>(outcome.error());
    }
    return result;
}

// A JSON request of the cloud frame.
inline AwaitCompletion<nlohmann::json> awaitCloudRequest(AccountCenter& account, std::string path,
                                                         std::string method,
                                                         std::optional<nlohmann::json> body,
                                                         std::optional<std::string> key,
                                                         CancelToken cancel = {}) {
    using Json = nlohmann::json;
    AccountCenter* center = &account;
    return AwaitCompletion<Json>(
        [center, path = std::move(path), method = std::move(method), body = std::move(body),
         key = std::move(key)](AwaitCompletion<Json>::Done done) -> AwaitCompletion<Json>::Stop {
            CloudCall call = center->request(path, method, body, key, nullptr,
                                             [done = std::move(done)](Outcome<Json> r) {
                                                 done(taskResultOf(std::move(r)));
                                             });
            return [call]() mutable { call.cancel(); };
        },
        std::move(cancel));
}

// The same with a body already written as compact JSON text (shared, not copied per attempt).
inline AwaitCompletion<nlohmann::json> awaitCloudRequestEncoded(
    AccountCenter& account, std::string path, std::string method,
    std::shared_ptr<const std::string> body, std::optional<std::string> key,
    CancelToken cancel = {}) {
    using Json = nlohmann::json;
    AccountCenter* center = &account;
    return AwaitCompletion<Json>(
        [center, path = std::move(path), method = std::move(method), body = std::move(body),
         key = std::move(key)](AwaitCompletion<Json>::Done done) -> AwaitCompletion<Json>::Stop {
            CloudCall call = center->requestEncoded(path, method, *body, key, nullptr,
                                                    [done = std::move(done)](Outcome<Json> r) {
                                                        done(taskResultOf(std::move(r)));
                                                    });
            return [call]() mutable { call.cancel(); };
        },
        std::move(cancel));
}

// A multipart upload of the cloud frame; gives the uploaded file's URL.
inline AwaitCompletion<std::string> awaitCloudUpload(AccountCenter& account,
                                                     std::shared_ptr<const std::string> data,
                                                     std::string contentType, std::string filename,
                                                     CancelToken cancel = {}) {
    AccountCenter* center = &account;
    return AwaitCompletion<std::string>(
        [center, data = std::move(data), contentType = std::move(contentType),
         filename = std::move(filename)](
            AwaitCompletion<std::string>::Done done) -> AwaitCompletion<std::string>::Stop {
            CloudCall call = center->upload(*data, contentType, filename, nullptr,
                                            [done = std::move(done)](Outcome<std::string> r) {
                                                done(taskResultOf(std::move(r)));
                                            });
            return [call]() mutable { call.cancel(); };
        },
        std::move(cancel));
}

}  // namespace pelmora
