// Script to video: the script's cards timed on the song's beats, their text, icons, particles,
// backgrounds, end card, camera and song assembled and put into the timeline in one edit.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "sound/BeatDetector.h"
#include "storage/AssetFiles.h"

namespace pelmora {

namespace {

// Seconds. A first beat no later than this stays the grid's start; a later one gets a beat at 0
// put before it.
constexpr double firstBeatSlack = 0.05;
constexpr int gridBeats = 4000;
constexpr int endCardBeats = 6;
// Seconds taken off each end of a card's text, so one card's text window closes 0.04 s before the
// next one opens.
constexpr double textInset = 0.02;
constexpr double backgroundTransition = 0.35;
constexpr double endCardTransition = 0.4;
// Share of the canvas height by which the call to action sits lower than where makeTextClips puts
// it: 0.13 of 1920 is 249.6.
constexpr double ctaDrop = 0.13;
constexpr std::string_view closedWhileReadingMessage =
    "The project was closed while the song was being read; nothing was changed.";

// The beats from the start of the video, and the beat length that extends them.
class BeatGrid {
public:
    // After construction beats_ is never empty, which timeOf relies on when it reads the last
    // beat. The beat length must be positive for the times to keep rising.
    BeatGrid(std::vector<double> beats, double beatLength)
        : beats_(std::move(beats)), beatLength_(beatLength) {
        // Three beats or fewer are dropped for an even grid from 0: with a beat length of 0.5 it
        // runs 0, 0.5, 1.0 and so on.
        if (beats_.size() <= 3) {
            beats_.clear();
            beats_.reserve(gridBeats);
            for (int k = 0; k < gridBeats; ++k) beats_.push_back(k * beatLength_);
        } else if (beats_.front() > firstBeatSlack) {
            // Beats 0.3, 0.8, 1.3 become 0, 0.3, 0.8, 1.3, so the first card starts with the video
            // and its first beat is merely shorter.
            beats_.insert(beats_.begin(), 0.0);
        }
    }

    // Has an answer for each index, so a long script can outlast the song's beats. With 10 beats,
    // the last at 4.5, and a beat length of 0.5, beat 11 is 4.5 + 2 * 0.5 = 5.5.
    double timeOf(std::size_t k) const {
        if (k < beats_.size()) return beats_[k];
        return beats_.back() + double(k - beats_.size() + 1) * beatLength_;
    }

private:
    std::vector<double> beats_;
    double beatLength_;
};

Layer makeScriptLayer(std::string name, LayerContent content, Rect frame, double opacity = 1) {
    Layer layer;
    layer.id = Uuid::random();
    layer.name = std::move(name);
    layer.content = std::move(content);
    layer.frame = frame;
    layer.opacity = opacity;
    return layer;
}

Clip makeScriptClip(Layer layer, double start, double duration) {
    Clip clip;
    clip.id = Uuid::random();
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

LayerContent scriptBackdropGradient(const std::pair<RGBA, RGBA>& pair) {
    return LayerContent::color(
        Fill::linear({GradientStop{pair.first, 0}, GradientStop{pair.second, 1}}, 90));
}

// The stroke is cleared in full, leaving the fill colour as the one colour set on the shape.
LayerContent makeParticles(ShapeKind kind, RGBA color) {
    ShapeContent shape(kind, Fill::color(color));
    shape.strokeColor.reset();
    shape.strokeWidth = 0;
    shape.dashed = false;
    return LayerContent::shape(std::move(shape));
}

// Words are split at the space character alone, so a run of spaces counts as one gap, while a tab
// or line break does not separate words.
int countWords(const std::string& text) {
    int words = 0;
    bool inWord = false;
    for (const char c : text) {
        if (c == ' ') inWord = false;
        else if (!inWord) inWord = true, ++words;
    }
    return words;
}

// The error_code overload reports a path that cannot be queried as false instead of throwing, and
// the caller then falls back to the even grid.
bool songFileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// The start in the song: a number that is not finite or lies before the song counts as 0, and
// so does one at or past the end of a song of known length, whose video would be silent.
double clampSongStart(double from, const std::optional<Asset>& song) {
    if (!std::isfinite(from) || from < 0) return 0;
    if (song && std::isfinite(song->duration) && song->duration > 0 && from >= song->duration)
        return 0;
    return from;
}

}  // namespace

// Runs as a coroutine, so the arguments are taken by value and outlive the wait for the song.
// Clips are gathered in local lists first, and the tracks are replaced at the very end.
Task<ScriptVideo::Result> ProjectEditor::makeScriptVideo(std::string script,
                                                         ScriptVideo::Style style,
                                                         std::optional<Asset> song, double from,
                                                         std::optional<std::string> brand,
                                                         std::optional<std::string> cta) {
    using namespace ScriptVideo;
    const std::vector<Card> cards = makeCards(script, cardWords);
    if (cards.empty()) throw AIError(std::string(emptyScriptMessage));
    from = clampSongStart(from, song);

    Result result;
    std::vector<double> beats;
    // Seconds per beat, from the default tempo until a song gives a usable one.
    double b = 60 / gridTempo;
    std::optional<std::filesystem::path> songFile;
    if (song) songFile = AssetFiles::shared().lookupURL(song->id);
    // A song without a file on disk only loses its beats: the cards follow the default tempo and
    // the song clip is still added below.
    if (songFile && songFileExists(*songFile)) {
        // Taken before the wait, because the editor itself may be gone when the coroutine resumes.
        // The token is a local, so it can be checked without touching a member.
        const std::weak_ptr<const bool> alive = watchAlive();
        // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
        auto detecting = onWorker([file = *songFile] {
            // The worker gets its own copy of the path and uses nothing of the editor.
            const std::vector<float> samples = BeatDetector::readSamples(file);
            return BeatDetector::detect(samples, BeatDetector::sampleRate);
        });
        const BeatDetector::Result detected = co_await detecting;
        const std::shared_ptr<const bool> held = alive.lock();
        // This check must come before the first use of project_ after the wait.
        if (!held || !*held) throw AIError(std::string(closedWhileReadingMessage));
        // Beats move from song time to video time. With from = 10, beats at 9.8, 10.3 and 10.8
        // become 0.3 and 0.8; the one before the start is dropped.
        for (const double beat : detected.beats)
            if (beat - from >= 0) beats.push_back(beat - from);
        result.bpm = detected.bpm;
        // A tempo of 0 or one that is not finite would spoil the divisions by b below, so the
        // default beat length stays. 120 beats a minute give 0.5 s.
        if (detected.bpm > 0 && std::isfinite(detected.bpm)) b = 60 / detected.bpm;
    }
    const BeatGrid grid(std::move(beats), b);

    const double W = project_.format.size.width;
    const double H = project_.format.size.height;
    const Rect canvas{{0, 0}, {W, H}};
    // On a 1080 by 1920 canvas this is 540 by 960 at (270, 902.4): centred across, in the lower
    // half.
    const Rect iconFrame{{0.25 * W, 0.47 * H}, {0.5 * W, 0.5 * H}};
    const auto& palette = makePalette(style);
    const auto presets = entrancePresets(style);
    const auto changes = transitions(style);
    const RGBA accent = makeAccentColor(style);
    const int fewestBeats = style == Style::luxury ? 3 : 2;

    // beat is the index of the next unused grid beat and g the number of backgrounds made so far.
    // Each card starts on the beat where the previous one ended, so cards leave no gaps.
    std::size_t beat = 0;
    std::size_t g = 0;
    double backgroundEnd = 0;
    std::vector<Clip> backgrounds;
    std::vector<PlacedClip> placed;
    std::vector<double> cardStarts;
    // One scene per shape: cards showing the same icon share it.
    std::map<Primitive3D, Uuid> iconScenes;

    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Card& card = cards[i];
        const int words = countWords(card.text);
        // Reading time is 0.36 s a word plus 0.35 s, rounded to whole beats. With b = 0.5, five
        // words need 2.15 s, or 4.3 beats, and get 4. One word rounds to 1 beat and is raised to
        // the minimum of 2, or 3 in the luxury style.
        const int n = std::max(fewestBeats, int(std::floor((words * 0.36 + 0.35) / b + 0.5)));
        const double start = grid.timeOf(beat);
        beat += std::size_t(n);
        const double end = grid.timeOf(beat);
        const double length = end - start;
        // g rises only when a background is closed, so the cards over one background share its
        // colours, and their text colour is chosen against the same pair.
        const auto& pair = palette[g % palette.size()];

        // A background spans four cards, and the last card closes whatever is left: six cards give
        // one background for cards 0 to 3 and one for 4 and 5. Closing on the last card also makes
        // backgroundEnd the end of the cards.
        if (i % 4 == 3 || i + 1 == cards.size()) {
            Clip background = makeScriptClip(makeScriptLayer("Background", scriptBackdropGradient(pair), canvas),
                                             backgroundEnd, end - backgroundEnd);
            // The first background has nothing before it to change from.
            if (g > 0) background.transition = Transition{changes[g % changes.size()], backgroundTransition};
            backgrounds.push_back(std::move(background));
            ++g;
            backgroundEnd = end;
        }
        cardStarts.push_back(start);

        TextClipRequest text;
        text.text = card.text;
        text.key = card.key;
        text.number = card.number;
        text.style = style;
        text.preset = presets[i % presets.size()];
        text.textColor = makeTextColor(style, pair.first.r, pair.first.g, pair.first.b);
        text.width = W;
        text.height = H;
        text.windowStart = start + textInset;
        text.windowLength = length - 2 * textInset;
        text.sizeFraction = 0.07;
        for (Clip& clip : makeTextClips(text)) placed.push_back({TrackKind::text, std::move(clip)});

        if (card.icon) {
            const Primitive3D shape = *card.icon;
            if (!iconScenes.contains(shape)) {
                // The scene that was current is noted before the icon's scene is made and put back
                // afterwards, so building icons does not leave the user in another scene.
                const std::optional<Uuid> remembered = currentSceneID_;
                const Scene3D scene = newScene3D(std::string(makeTitle(shape)));
                addObject3D(MeshSource::primitive(shape), std::nullopt, std::nullopt,
                            {Motion3D::popIn, Motion3D::spin});
                updateScene3D(scene.id, iconEditName, false, [&](Scene3D& edited) {
                    edited.lighting = style == Style::comic ? Lighting3D::comic : Lighting3D::studio;
                    edited.groundShadow = false;
                    edited.duration = 2;
                });
                if (remembered) setCurrentSceneID(remembered);
                iconScenes.emplace(shape, scene.id);
            }
            placed.push_back(
                {TrackKind::overlay,
                 makeScriptClip(makeScriptLayer(std::string(makeTitle(shape)),
                                                LayerContent::scene3D(iconScenes.at(shape)), iconFrame),
                                start, length)});
            ++result.icons;
        }
        if (card.particles) {
            // Particles outlast their card by 0.8 s and run for at least 1.5 s: a 1 s card gives
            // 1.8 s, a 0.6 s card 1.5 s. They may therefore reach over the next card.
            placed.push_back(
                {TrackKind::overlay,
                 makeScriptClip(makeScriptLayer(std::string(getTitle(*card.particles)),
                                                makeParticles(*card.particles, accent), canvas, 0.95),
                                start, std::max(length + 0.8, 1.5))});
        }
    }

    const double lengthSoFar = backgroundEnd;
    double duration = lengthSoFar;
    // Either text is enough for an end card. It takes the six beats after the last card, about 3 s
    // at 0.5 s a beat, and its background starts exactly where the last one ended.
    if (brand || cta) {
        const double endStart = grid.timeOf(beat);
        const double endEnd = grid.timeOf(beat + endCardBeats);
        const double endLength = endEnd - endStart;
        Clip background = makeScriptClip(
            makeScriptLayer("End card", scriptBackdropGradient(palette.front()), canvas), lengthSoFar,
            endEnd - lengthSoFar);
        background.transition =
            Transition{style == Style::luxury ? TransitionKind::lightLeak : TransitionKind::zoomThrough,
                       endCardTransition};
        backgrounds.push_back(std::move(background));

        const RGBA firstColor = palette.front().first;
        if (brand) {
            TextClipRequest title;
            title.text = *brand;
            title.style = style;
            title.preset = style == Style::luxury ? MotionPreset::tracking : MotionPreset::lineReveal;
            title.textColor = makeTextColor(style, firstColor.r, firstColor.g, firstColor.b);
            title.width = W;
            title.height = H;
            title.windowStart = endStart;
            title.windowLength = endLength;
            title.sizeFraction = 0.085;
            for (Clip& clip : makeTextClips(title)) placed.push_back({TrackKind::text, std::move(clip)});
        }
        if (cta) {
            TextClipRequest action;
            action.text = *cta;
            action.style = style;
            action.preset = MotionPreset::rise;
            action.textColor = accent;
            action.width = W;
            action.height = H;
            // The call to action comes in two beat lengths after the brand's start and is
            // shortened by as much, so both windows close together. With b = 0.5 and a 3 s end
            // card it starts 1 s in and lasts 2 s.
            action.windowStart = endStart + 2 * b;
            action.windowLength = endLength - 2 * b;
            action.sizeFraction = 0.034;
            for (Clip& clip : makeTextClips(action)) {
                clip.layer.frame.origin.y += ctaDrop * H;
                placed.push_back({TrackKind::text, std::move(clip)});
            }
        }
        placed.push_back({TrackKind::overlay,
                          makeScriptClip(makeScriptLayer("Embers", makeParticles(ShapeKind::embers, accent),
                                                         canvas, 0.8),
                                         endStart, endLength)});
        duration = endEnd;
    }

    std::optional<Clip> songClip;
    if (song) {
        Clip clip = makeScriptClip(
            makeScriptLayer(song->name, LayerContent::audio(MediaContent{song->id}), Rect{}), 0,
            duration);
        // The song plays from the same point the beats were shifted by; a different trim would put
        // the cards off the beat.
        clip.trimIn = from;
        // The fade takes a tenth of the video, capped at 1.5 s: 0.8 s for an 8 s video, 1.5 s from
        // 15 s upward.
        clip.fadeOut = std::min(0.1 * duration, 1.5);
        songClip = std::move(clip);
    }

    // A fully transparent layer as long as the video, there to carry the zoom and punch effects
    // added below.
    Clip camera = makeScriptClip(
        makeScriptLayer("Camera", LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})), canvas), 0,
        duration);
    const int fps = project_.timeline.fps;
    if (style == Style::luxury) {
        // Luxury gets a single zoom spread over the whole length instead of a hit on each card.
        camera.addImpact("zoom_in", duration, fps, 0, 0.35);
    } else {
        const double strength = style == Style::clean ? 0.4 : 0.8;
        // Starts at the second card, since a punch marks the change from one card to the next.
        for (std::size_t i = 1; i < cardStarts.size(); ++i)
            camera.addImpact("punch", std::nullopt, fps, cardStarts[i], strength);
    }

    editProject(editName, [&](Project& project) {
        replaceTracks(project, backgrounds, placed, camera, songClip);
    });
    result.cards = int(cards.size());
    result.duration = duration;
    co_return result;
}

}  // namespace pelmora
