#include "study/VideoStudy.h"

#include <cmath>

#include "model/Json.h"

namespace pelmora {

namespace {

using json::readMember;
using json::writeMember;

}  // namespace

double roundStudyValue(double value) {
    return std::round(value * 1000) / 1000;
}

void to_json(Json& j, const VideoStudy::Shot& v) {
    j = Json::object();
    writeMember(j, "index", v.index);
    writeMember(j, "start", v.start);
    writeMember(j, "end", v.end);
    writeMember(j, "boundary", v.boundary);
    writeMember(j, "camera", v.camera);
    writeMember(j, "zoom", v.zoom);
    writeMember(j, "pan", v.pan);
    writeMember(j, "rotation", v.rotation);
    writeMember(j, "shake", v.shake);
    writeMember(j, "brightness", v.brightness);
    writeMember(j, "colors", v.colors);
    writeMember(j, "elements", v.elements);
    writeMember(j, "beatOffset", v.beatOffset);
}

void from_json(const Json& j, VideoStudy::Shot& v) {
    json::requireObject(j);
    readMember(j, "index", v.index);
    readMember(j, "start", v.start);
    readMember(j, "end", v.end);
    readMember(j, "boundary", v.boundary);
    readMember(j, "camera", v.camera);
    readMember(j, "zoom", v.zoom);
    readMember(j, "pan", v.pan);
    readMember(j, "rotation", v.rotation);
    readMember(j, "shake", v.shake);
    readMember(j, "brightness", v.brightness);
    readMember(j, "colors", v.colors);
    readMember(j, "elements", v.elements);
    readMember(j, "beatOffset", v.beatOffset);
}

void to_json(Json& j, const VideoStudy::TextEvent& v) {
    j = Json::object();
    writeMember(j, "text", v.text);
    writeMember(j, "start", v.start);
    writeMember(j, "end", v.end);
    writeMember(j, "box", v.box);
    writeMember(j, "size", v.size);
    writeMember(j, "entrance", v.entrance);
}

void from_json(const Json& j, VideoStudy::TextEvent& v) {
    json::requireObject(j);
    readMember(j, "text", v.text);
    readMember(j, "start", v.start);
    readMember(j, "end", v.end);
    readMember(j, "box", v.box);
    readMember(j, "size", v.size);
    readMember(j, "entrance", v.entrance);
}

void to_json(Json& j, const VideoStudy::Rhythm& v) {
    j = Json::object();
    writeMember(j, "bpm", v.bpm);
    writeMember(j, "cutsOnBeat", v.cutsOnBeat);
    writeMember(j, "medianShotBeats", v.medianShotBeats);
    Json counts = Json::object();
    for (const auto& [length, shots] : v.shotBeats) counts[length] = json::encode(shots);
    j["shotBeats"] = std::move(counts);
    writeMember(j, "accents", v.accents);
    writeMember(j, "drops", v.drops);
    writeMember(j, "cutsOnAccents", v.cutsOnAccents);
    writeMember(j, "summary", v.summary);
}

void from_json(const Json& j, VideoStudy::Rhythm& v) {
    json::requireObject(j);
    readMember(j, "bpm", v.bpm);
    readMember(j, "cutsOnBeat", v.cutsOnBeat);
    readMember(j, "medianShotBeats", v.medianShotBeats);
    const auto counts = j.find("shotBeats");
    if (counts == j.end()) json::throwMissingKey("shotBeats");
    if (!counts->is_object()) {
        try {
            json::throwTypeMismatch("Dictionary", *counts);
        } catch (const JsonDecodeError& e) {
            throw e.within("shotBeats");
        }
    }
    v.shotBeats.clear();
    for (auto it = counts->begin(); it != counts->end(); ++it) {
        try {
            v.shotBeats[it.key()] = json::decode<std::int64_t>(it.value());
        } catch (const JsonDecodeError& e) {
            throw e.within(it.key()).within("shotBeats");
        }
    }
    readMember(j, "accents", v.accents);
    readMember(j, "drops", v.drops);
    readMember(j, "cutsOnAccents", v.cutsOnAccents);
    readMember(j, "summary", v.summary);
}

void to_json(Json& j, const VideoStudy& v) {
    j = Json::object();
    writeMember(j, "source", v.source);
    writeMember(j, "duration", v.duration);
    writeMember(j, "width", v.width);
    writeMember(j, "height", v.height);
    writeMember(j, "fps", v.fps);
    writeMember(j, "shots", v.shots);
    writeMember(j, "flashes", v.flashes);
    writeMember(j, "bpm", v.bpm);
    writeMember(j, "beats", v.beats);
    writeMember(j, "energy", v.energy);
    writeMember(j, "texts", v.texts);
    writeMember(j, "rhythm", v.rhythm);
}

void from_json(const Json& j, VideoStudy& v) {
    json::requireObject(j);
    readMember(j, "source", v.source);
    readMember(j, "duration", v.duration);
    readMember(j, "width", v.width);
    readMember(j, "height", v.height);
    readMember(j, "fps", v.fps);
    readMember(j, "shots", v.shots);
    readMember(j, "flashes", v.flashes);
    readMember(j, "bpm", v.bpm);
    readMember(j, "beats", v.beats);
    readMember(j, "energy", v.energy);
    readMember(j, "texts", v.texts);
    readMember(j, "rhythm", v.rhythm);
}

}  // namespace pelmora
