#pragma once
// One HTTP request awaited inside a Task, with the task's cancellation:
//
//   AwaitCompletion<HttpResponse> answer = awaitHttp(http, std::move(request), cancel);
//   HttpResponse r = co_await answer;  // throws HttpTransportError, or TaskCancelled
//
// Cancelling stops the transfer and ends the wait at once.

#include <utility>

#include "platform/core/AwaitCompletion.h"
#include "platform/core/Cancellation.h"
#include "platform/net/HttpClient.h"

namespace pelmora {

// `http` must outlive the wait.
inline AwaitCompletion<HttpResponse> awaitHttp(HttpClient& http, HttpRequest request,
                                               CancelToken cancel = {}) {
    HttpClient* client = &http;
    return AwaitCompletion<HttpResponse>(
        [client, request = std::move(request)](AwaitCompletion<HttpResponse>::Done done) mutable
        -> AwaitCompletion<HttpResponse>::Stop {
            HttpCall call = client->send(std::move(request), [done = std::move(done)](HttpResult r) {
                TaskResult<HttpResponse> result;
                if (r.ok()) {
                    result.outcome.emplace<1>(std::move(r).get());
                } else {
                    result.outcome.emplace<0>(r.error());
                }
                done(std::move(result));
            });
            return [call]() mutable { call.cancel(); };
        },
        std::move(cancel));
}

}  // namespace pelmora
