#pragma once
// The YouTube Data API's two jobs for the factory: upload one rendered movie with YouTube's
// resumable protocol (the metadata first, then the file streamed from disk), and read back the
// privacy status, view count and publication time of uploaded videos, 50 a request. No state:
// the caller passes a valid access token to every call. Main thread (requests suspend there).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "factory/FactoryBatch.h"
#include "model/Date.h"
#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

namespace pelmora {

namespace YouTubeUploader {

inline constexpr std::string_view quotaMessage =
    "Today's YouTube quota is used up: the queue resumes tomorrow.";
inline constexpr std::string_view refusedPrefix = "YouTube refused the upload: ";
inline constexpr std::string_view interruptedPrefix = "Upload interrupted: ";
// Ids asked for in one status request.
inline constexpr std::size_t statusGroupSize = 50;

struct Metadata {
    std::string title;
    std::string description;
    std::vector<std::string> tags;
    std::optional<Date> publishAt;  // none: public at once
    bool syntheticMedia = false;
};

using VideoStatus = FactoryVideoStatus;

// The first request's JSON body: title cut to 100 characters and description to 4900 (user-
// perceived characters), category "22", private with "publishAt" when a date is given, else
// public.
Json makeMetadataDocument(const Metadata& metadata);

// Uploads the MP4 at `file` and gives the new video's id. Throws AIError with the messages
// above, transport failures unchanged. The bearer token goes only to the upload service's own
// scheme and host: a session address elsewhere gets the file without it. A set cancellation
// stops the transfer at once (TaskCancelled).
Task<std::string> upload(std::filesystem::path file, Metadata metadata, std::string accessToken,
                         CancelToken cancel = {}, HttpClient* http = nullptr);

// Status, views and publication time by video id; what cannot be read is missing. Never fails.
Task<std::map<std::string, VideoStatus>> fetchStatuses(std::vector<std::string> ids,
                                                       std::string accessToken,
                                                       HttpClient* http = nullptr);

// The first `count` user-perceived characters of UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t count);

}  // namespace YouTubeUploader

}  // namespace pelmora
