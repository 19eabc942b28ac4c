#pragma once
// A generation's result file saved as a new library asset: a data URL decoded and saved, any
// other address downloaded straight into the media folder (written and flushed to disk while
// it comes), its answer checked, then added. A failed or cancelled download leaves no file.
// Throws AIError with GenerationCenter's texts.

#include <string>
#include <vector>

#include "model/Asset.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Task.h"

namespace pelmora {

class HttpClient;
class MediaLibrary;

// `library` and `http` must outlive the task.
Task<Asset> downloadResultIntoLibrary(MediaLibrary* library, HttpClient* http, std::string url,
                                      std::string name, std::string extension, AssetKind kind,
                                      AssetOrigin origin, std::vector<std::string> tags,
                                      CancelToken cancel = {});

}  // namespace pelmora
