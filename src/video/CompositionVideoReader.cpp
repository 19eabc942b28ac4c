#include <string>
#include <utility>
#include <vector>

#include "platform/media/DecodedFrameCache.h"
#include "platform/media/VideoDecoder.h"
#include "video/CompositionPlayback.h"

namespace pelmora {

struct CompositionVideoReader::State {
    std::shared_ptr<const Composition> composition;
    // One decoder per clip: a run of edits of one file on one track reads on sequentially.
    // A file that cannot be opened keeps a null decoder, so it is not tried every frame.
    struct Clip {
        std::filesystem::path file;
        std::unique_ptr<VideoDecoder> decoder;
    };
    std::unordered_map<std::int32_t, std::vector<Clip>> decoders;
    std::shared_ptr<DecodedFrameCache> kept;  // shared by the decoders; null when none

    // Found without copying the path, so a warm frame allocates nothing here.
    VideoDecoder* decoder(std::int32_t trackID, const std::filesystem::path& file) {
        std::vector<Clip>& clips = decoders[trackID];
        for (Clip& clip : clips)
            if (clip.file == file) return clip.decoder.get();
        clips.push_back({file, VideoDecoder::open(file)});
        if (kept && clips.back().decoder) clips.back().decoder->keepFramesIn(kept);
        return clips.back().decoder.get();
    }
};

CompositionVideoReader::CompositionVideoReader(std::shared_ptr<const Composition> composition,
                                               std::size_t keptFrameBytes)
    : state_(std::make_unique<State>()) {
    state_->composition = std::move(composition);
    if (keptFrameBytes > 0) state_->kept = std::make_shared<DecodedFrameCache>(keptFrameBytes);
}

CompositionVideoReader::~CompositionVideoReader() = default;

std::unordered_map<std::int32_t, QImage> CompositionVideoReader::framesAt(
    MediaTicks t, const std::vector<std::int32_t>& trackIDs) {
    return *framesAt(t, trackIDs, {});
}

std::optional<std::unordered_map<std::int32_t, QImage>> CompositionVideoReader::framesAt(
    MediaTicks t, const std::vector<std::int32_t>& trackIDs, const std::function<bool()>& stop,
    SourcePlanes* planes) {
    std::unordered_map<std::int32_t, QImage> frames;
    if (planes) planes->clear();
    if (!state_->composition) return frames;
    frames.reserve(trackIDs.size());
    for (const std::int32_t id : trackIDs) {
        if (frames.find(id) != frames.end()) continue;
        const CompositionTrack* track = state_->composition->track(id);
        if (!track || track->kind() != CompositionMediaKind::video) continue;
        const CompositionEdit* edit = track->editAt(t);
        if (!edit || edit->isEmpty()) continue;
        VideoDecoder* decoder = state_->decoder(id, *edit->file);
        if (!decoder) continue;
        QImage picture = decoder->pictureAt(edit->sourceTimeAt(t), stop);
        if (decoder->stopped()) return std::nullopt;
        if (picture.isNull()) continue;
        frames.emplace(id, std::move(picture));
        if (planes) {
            if (std::shared_ptr<const YuvSource> held = decoder->shownPlanes())
                planes->emplace(id, std::move(held));
        }
    }
    return frames;
}

}  // namespace pelmora
