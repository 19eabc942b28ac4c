#pragma once
// The clip a transcript tool names, with the asset it shows and that asset's file.

#include <filesystem>
#include <string>

#include "model/Clip.h"
#include "model/Json.h"
#include "model/Uuid.h"

namespace pelmora {
class ProjectEditor;
}

namespace pelmora::CoreTools {

struct MediaClip {
    Clip clip;
    Uuid asset;
    std::filesystem::path file;
};

// The clip of the `clip_id` argument; "unknown clip_id" when the id is absent or malformed,
// names no clip, or the clip shows no asset or the asset has no file.
MediaClip resolveMediaClip(const ProjectEditor& editor, const Json& arguments);

// The `language` argument when it is a text, else the transcription locale of the settings.
std::string readTranscriptionLocale(const Json& arguments);

}  // namespace pelmora::CoreTools
