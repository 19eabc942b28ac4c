#include <map>
#include <string>
#include <utility>

#include "platform/media/VideoDecoder.h"
#include "video/CompositionPlayback.h"

namespace pelmora {

struct CompositionVideoReader::State {
    std::shared_ptr<const Composition> composition;
    // One decoder per clip: a run of edits of one file on one track reads on sequentially.
    // A file that cannot be opened keeps a null decoder, so it is not tried every frame.
    std::map<std::pair<std::int32_t, std::filesystem::path>, std::unique_ptr<VideoDecoder>>
        decoders;

    VideoDecoder* decoder(std::int32_t trackID, const std::filesystem::path& file) {
        auto found = decoders.find({trackID, file});
        if (found == decoders.end())
            found = decoders.emplace(std::pair{trackID, file}, VideoDecoder::open(file)).first;
        return found->second.get();
    }
};

CompositionVideoReader::CompositionVideoReader(std::shared_ptr<const Composition> composition)
    : state_(std::make_unique<State>()) {
    state_->composition = std::move(composition);
}

CompositionVideoReader::~CompositionVideoReader() = default;

std::unordered_map<std::int32_t, QImage> CompositionVideoReader::framesAt(
    MediaTicks t, const std::vector<std::int32_t>& trackIDs) {
    std::unordered_map<std::int32_t, QImage> frames;
    if (!state_->composition) return frames;
    for (const std::int32_t id : trackIDs) {
        if (frames.count(id)) continue;
        const CompositionTrack* track = state_->composition->track(id);
        if (!track || track->kind() != CompositionMediaKind::video) continue;
        const CompositionEdit* edit = track->editAt(t);
        if (!edit || edit->isEmpty()) continue;
        VideoDecoder* decoder = state_->decoder(id, *edit->file);
        if (!decoder) continue;
        QImage picture = decoder->pictureAt(edit->sourceTimeAt(t));
        if (!picture.isNull()) frames.emplace(id, std::move(picture));
    }
    return frames;
}

}  // namespace pelmora
