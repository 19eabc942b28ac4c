/*
 * Converts a finished study to JSON and back, and supplies the rounding its makers apply. Each
 * type has a writer and a reader that name the same keys, so a member added to one must be added
 * to the other or a written study can't be read back whole. The study's own pair relies on those
 * of shots, text events and rhythm for the nested parts. Most members pass through shared helpers;
 * only the map of shot lengths is handled by hand. Nothing is rounded or checked for range here.
 */
#include "study/VideoStudy.h"

#include <cmath>

#include "model/Json.h"

namespace pelmora {

// Scales, rounds and scales back: 1.23456 becomes 1234.56, then 1235, then 1.235. Infinite values
// and values that aren't numbers pass through unchanged.
double roundStudyValue(double value) {
    return std::round(value * 1000) / 1000;
}

void to_json(Json& j, const VideoStudy::Shot& v) {
    // Starting from a fresh object discards whatever the target held. The JSON type sorts its
    // keys, so the order of these calls doesn't show in the output.
    j = Json::object();
    json::writeMember(j, "index", v.index);
    json::writeMember(j, "start", v.start);
    json::writeMember(j, "end", v.end);
    json::writeMember(j, "boundary", v.boundary);
    json::writeMember(j, "camera", v.camera);
    json::writeMember(j, "zoom", v.zoom);
    json::writeMember(j, "pan", v.pan);
    json::writeMember(j, "rotation", v.rotation);
    json::writeMember(j, "shake", v.shake);
    json::writeMember(j, "brightness", v.brightness);
    json::writeMember(j, "colors", v.colors);
    json::writeMember(j, "elements", v.elements);
    json::writeMember(j, "beatOffset", v.beatOffset);
}

// Fills the shot member by member, so if one read throws, those before it have already been
// replaced; a caller should drop the target after a failure.
void from_json(const Json& j, VideoStudy::Shot& v) {
    json::requireObject(j);
    json::readMember(j, "index", v.index);
    json::readMember(j, "start", v.start);
    json::readMember(j, "end", v.end);
    json::readMember(j, "boundary", v.boundary);
    json::readMember(j, "camera", v.camera);
    json::readMember(j, "zoom", v.zoom);
    json::readMember(j, "pan", v.pan);
    json::readMember(j, "rotation", v.rotation);
    json::readMember(j, "shake", v.shake);
    json::readMember(j, "brightness", v.brightness);
    json::readMember(j, "colors", v.colors);
    json::readMember(j, "elements", v.elements);
    json::readMember(j, "beatOffset", v.beatOffset);
}

void to_json(Json& j, const VideoStudy::TextEvent& v) {
    j = Json::object();
    json::writeMember(j, "text", v.text);
    json::writeMember(j, "start", v.start);
    json::writeMember(j, "end", v.end);
    json::writeMember(j, "box", v.box);
    json::writeMember(j, "size", v.size);
    json::writeMember(j, "entrance", v.entrance);
}

// The entrance is read as plain text, and a name outside the five known ones isn't rejected here.
void from_json(const Json& j, VideoStudy::TextEvent& v) {
    json::requireObject(j);
    json::readMember(j, "text", v.text);
    json::readMember(j, "start", v.start);
    json::readMember(j, "end", v.end);
    json::readMember(j, "box", v.box);
    json::readMember(j, "size", v.size);
    json::readMember(j, "entrance", v.entrance);
}

void to_json(Json& j, const VideoStudy::Rhythm& v) {
    j = Json::object();
    json::writeMember(j, "bpm", v.bpm);
    json::writeMember(j, "cutsOnBeat", v.cutsOnBeat);
    json::writeMember(j, "medianShotBeats", v.medianShotBeats);
    // Built as an object from the start, so an empty map is written as {} rather than null, which
    // the reader would refuse. Five shots of two beats appear as "2": 5.
    Json counts = Json::object();
    for (const auto& [length, shots] : v.shotBeats) counts[length] = json::encode(shots);
    j["shotBeats"] = std::move(counts);
    json::writeMember(j, "accents", v.accents);
    json::writeMember(j, "drops", v.drops);
    json::writeMember(j, "cutsOnAccents", v.cutsOnAccents);
    json::writeMember(j, "summary", v.summary);
}

// The map of shot lengths is decoded by hand so that an error in it names the key it came from.
void from_json(const Json& j, VideoStudy::Rhythm& v) {
    json::requireObject(j);
    json::readMember(j, "bpm", v.bpm);
    json::readMember(j, "cutsOnBeat", v.cutsOnBeat);
    json::readMember(j, "medianShotBeats", v.medianShotBeats);
    const auto counts = j.find("shotBeats");
    // This call has to throw, because the next line already dereferences the iterator.
    if (counts == j.end()) json::throwMissingKey("shotBeats");
    if (!counts->is_object()) {
        // Thrown and caught on the spot to add the key to the error, so it reads like one from a
        // nested member.
        try {
            json::throwTypeMismatch("Dictionary", *counts);
        } catch (const JsonDecodeError& e) {
            throw e.within("shotBeats");
        }
    }
    // The target may hold counts from earlier use; without clearing, lengths missing from the JSON
    // would survive next to the new ones.
    v.shotBeats.clear();
    for (auto it = counts->begin(); it != counts->end(); ++it) {
        try {
            v.shotBeats[it.key()] = json::decode<std::int64_t>(it.value());
        } catch (const JsonDecodeError& e) {
            // The path is added from the inside out: first the length, then the map that holds it.
            throw e.within(it.key()).within("shotBeats");
        }
    }
    json::readMember(j, "accents", v.accents);
    json::readMember(j, "drops", v.drops);
    json::readMember(j, "cutsOnAccents", v.cutsOnAccents);
    json::readMember(j, "summary", v.summary);
}

void to_json(Json& j, const VideoStudy& v) {
    j = Json::object();
    json::writeMember(j, "source", v.source);
    json::writeMember(j, "duration", v.duration);
    json::writeMember(j, "width", v.width);
    json::writeMember(j, "height", v.height);
    json::writeMember(j, "fps", v.fps);
    json::writeMember(j, "shots", v.shots);
    json::writeMember(j, "flashes", v.flashes);
    json::writeMember(j, "bpm", v.bpm);
    json::writeMember(j, "beats", v.beats);
    json::writeMember(j, "energy", v.energy);
    json::writeMember(j, "texts", v.texts);
    json::writeMember(j, "rhythm", v.rhythm);
}

// The tempo is stored twice, here and inside the rhythm. Both are read independently and never
// compared, so code that changes one has to change the other.
void from_json(const Json& j, VideoStudy& v) {
    json::requireObject(j);
    json::readMember(j, "source", v.source);
    json::readMember(j, "duration", v.duration);
    json::readMember(j, "width", v.width);
    json::readMember(j, "height", v.height);
    json::readMember(j, "fps", v.fps);
    json::readMember(j, "shots", v.shots);
    json::readMember(j, "flashes", v.flashes);
    json::readMember(j, "bpm", v.bpm);
    json::readMember(j, "beats", v.beats);
    json::readMember(j, "energy", v.energy);
    json::readMember(j, "texts", v.texts);
    json::readMember(j, "rhythm", v.rhythm);
}

}  // namespace pelmora
