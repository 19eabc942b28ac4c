#pragma once
// The JSON the tools show the model: a clip's summary, the project overview and a library
// asset. Short on purpose, so that a whole timeline fits in one tool result: members holding
// their neutral value are left out and times are rounded to hundredths.

#include <optional>

#include "model/Asset.h"
#include "model/Clip.h"
#include "model/Json.h"
#include "model/Uuid.h"

namespace pelmora {
class ProjectEditor;
class MediaLibrary;
}  // namespace pelmora

namespace pelmora::AgentTools {

// Seconds rounded to hundredths, halves away from zero.
double roundHundredths(double seconds);
// Truncated toward zero; values beyond the integer range are held at its ends in floating
// point first, and a value that is not a number is 0.
Json truncateToInt(double value);

// id, name, kind, start, duration, then trim_in, speed, asset_id, text, words, block, texts,
// transition, filter, keyframes, chroma_key and behind_subject when they are not neutral.
Json describeClip(const Clip& clip);
// The nine members of the overview: id, name, format, width, height, workspace, playhead,
// pages and timeline.
Json projectJSON(const ProjectEditor& editor);
Json assetJSON(const Asset& asset);

// A string holding a UUID in either letter case.
std::optional<Uuid> readUUID(const Json* value);
// The library asset a UUID string names.
std::optional<Asset> resolveAsset(const MediaLibrary& library, const Json* value);

}  // namespace pelmora::AgentTools
