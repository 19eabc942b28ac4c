#pragma once
// The frames and sound of a built composition written into a movie writer, either stage after
// stage on the calling thread or as a pipeline: composing (with its decoding ahead) straight
// into the encoder's pictures, mixing and encoding the sound, and encoding the pictures each on
// a thread of their own, with short bounded queues between them, so that the encoder never
// waits on the rest and memory stays flat whatever the length.

#include <cstdint>
#include <functional>
#include <optional>

#include <QImage>

#include "video/CompositionBuilder.h"

namespace pelmora {

class MovieWriter;

// How a movie export shares out its work. Both ways write the same pictures.
struct ExportPipeline {
    // The stages side by side (false: one after another on the exporting thread).
    bool concurrent = true;
    // Frames waiting between two stages, at most.
    int queueDepth = 2;
    // Each conversion to the encoder's pictures shared out in bands over the compositor's
    // thread pool (false: on the converting stage's thread alone).
    bool conversionInBands = false;
    // The video encoder's threads; 0 lets it choose (about one and a half per core).
    int encoderThreads = 0;
    // Each frame drawn band by band straight into the encoder's picture (false: drawn into a
    // BGRA picture, then converted on a stage of its own).
    bool composeIntoPictures = true;
    // Composing straight into the encoder's pictures, the rows that show a decoded frame as it
    // is (its own size, nothing over it, not moved by an odd pixel) take the decoded samples
    // instead of being converted back from BGRA (false: every row converted).
    bool decodedPlanes = true;

    // Everything one step after another on the exporting thread, every row converted: the
    // reference.
    static ExportPipeline serial() { return {false, 1, false, 0, false, false}; }
};

struct MovieFrames {
    std::int64_t frames = 0;     // pictures, frame i at i / frameRate s
    int frameRate = 30;
    std::int64_t samples = 0;    // sound frames at 48 kHz; 0 without sound
    bool withSound = false;
};

// Writes the pictures and the sound into `writer` (not finished). `beforeFrame` runs on the
// calling thread before each picture is written and may throw to stop; `afterFrame(i)` after
// picture i. At a frame the compositor cannot draw, `failFrame` is called to throw. Errors of
// any stage are thrown on the calling thread once every stage has stopped.
void writeMovieFrames(const CompositionBuilder::Output& output, MovieWriter& writer,
                      const MovieFrames& movie, const ExportPipeline& pipeline,
                      const std::function<void()>& beforeFrame,
                      const std::function<void(std::int64_t)>& afterFrame,
                      const std::function<void()>& failFrame);

// Composes the frames at timeOf(0), timeOf(1), ... timeOf(count - 1) s on a thread of its own,
// at most `depth` ahead of `consume(i, frame)` on the calling thread (frame: none where the
// compositor failed). An error of either side is thrown on the calling thread once the
// composing thread has stopped.
void composeAhead(const CompositionBuilder::Output& output, std::int64_t count,
                  const std::function<double(std::int64_t)>& timeOf, int depth,
                  const std::function<void(std::int64_t, std::optional<QImage>&&)>& consume);

// A composed frame as the writers take it: the render size, BGRA (the same picture, not a
// copy, when it already is).
QImage writablePicture(QImage image, int width, int height);

}  // namespace pelmora
