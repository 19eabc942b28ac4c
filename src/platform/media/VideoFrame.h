#pragma once

#include <filesystem>

#include <QImage>

namespace pelmora {

// One picture of a movie file as it is shown: the first frame whose time (counted from the
// stream's start) lies in [seconds, seconds + 0.1], or else the frame on screen at that time;
// turned upright by the track's display matrix, pixels made square, and fitted within a
// maxSize x maxSize square without ever being enlarged. Format_RGBA8888_Premultiplied.
//
// A null picture when the file cannot be read, the time lies past the last frame, an argument
// is not a finite number (or the size is not positive), or the work takes longer than
// `timeLimitSeconds` (reading stops at the limit; nothing is left running). Any thread.
QImage decodeVideoFrame(const std::filesystem::path& path, double seconds, double maxSize,
                        double timeLimitSeconds = 5.0);

// The same, but the picture on screen at exactly `seconds`, never a nearby one: the latest
// frame whose time is at or before it (the first frame for a time before it), read again from
// the start when a seek lands past it. A null picture for a picture file (no movie), when the
// time lies at or past the end of the last frame, and in the cases above.
QImage decodeVideoFrameOnScreen(const std::filesystem::path& path, double seconds,
                                double maxSize, double timeLimitSeconds);

}  // namespace pelmora
