#pragma once
// What a picture is to the subject cut: a still (a photo or a design, cut once) takes the
// segmenter's mask where its model is installed (SubjectMasker.h); a frame of footage followed
// frame by frame takes GrabCut's, a fraction of the segmenter's time.

namespace pelmora::SubjectSegmenter {

enum class PictureKind { still, frame };

}  // namespace pelmora::SubjectSegmenter
