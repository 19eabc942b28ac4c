#pragma once
// What lies over the main track follows it when an edit packs or shifts the main track: the one
// rule of every such edit (deleting, trimming, speed, reordering, inserting, cutting down).
// A clip of another track that starts over a main clip moves as that moment of the clip's
// source moved; caption words go where their moments went, and captions whose every word was
// cut go with it; a clip that starts over a cut stretch starts where the next kept picture
// does. Main thread only (plain values).

#include <optional>
#include <vector>

#include "model/Timeline.h"

namespace pelmora {

class TimedClipCarry {
public:
    // Reads the main track as it stands before the edit.
    explicit TimedClipCarry(const Timeline& before);

    // A clip of the main track after the edit that shows part of the source of `origin`
    // under an id of its own (the pieces of a rough cut).
    void addPiece(const Uuid& piece, const Uuid& origin);

    // Moves the clips of the other tracks of `after` (the same timeline once its main track
    // changed). Live edits only move: nothing is removed or shortened while a drag goes on, and
    // each step starts from where the clips stood when the gesture began (`origin`, the
    // timeline this carry read), so a drag back and forth leaves them where they were.
    // Otherwise captions left without a word go, captions of a track keep from overlapping,
    // and a clip that ended within the pictures ends with them.
    void apply(Timeline& after, bool live = false, const Timeline* origin = nullptr) const;

private:
    struct Span {
        Clip clip;  // the main clip as it was
        double end = 0;
    };
    struct Landing {
        double time = 0;
        std::size_t piece = 0;  // index of the main clip after the edit that shows the moment
    };
    class Map;

    std::vector<Span> before_;
    double beforeEnd_ = 0;
    std::vector<std::pair<Uuid, Uuid>> pieces_;  // (piece, origin)
};

}  // namespace pelmora
