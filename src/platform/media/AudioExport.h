#pragma once
// The sound of a media file, or of one stretch of it, encoded as AAC in an M4A file.

#include <filesystem>
#include <optional>

#include "platform/media/AudioReader.h"

namespace pelmora {

// Writes `destination` (replacing it once the new file is whole). Mono stays mono, everything
// else becomes stereo; the rate is the source's when AAC can carry it, else 48 kHz. Throws
// MediaError as AudioReader::open does, and `write` when encoding or writing fails; a failure
// leaves `destination` as it was.
void exportAudioToM4A(const std::filesystem::path& source, std::optional<AudioTimeRange> range,
                      const std::filesystem::path& destination);

}  // namespace pelmora
