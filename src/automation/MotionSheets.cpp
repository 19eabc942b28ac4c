/*
 * Draws contact sheets, each a single image with one row per animation and one column per sampled
 * moment. The clip sheets first build labelled tiles, then drawClipSheet works out each row's
 * times in seconds, and drawRows renders and paints the cells through callbacks for label, project
 * and time. The transition sheet calls drawRows directly, because its rows need two clips meeting
 * at a cut. The fixed times and cell sizes at the top are the only data shared.
 */
#include "automation/MotionSheets.h"

#include <algorithm>

#include <QPainter>

#include "automation/DemoFilms.h"
#include "automation/SheetPieces.h"
#include "model/LoopMotion.h"
#include "model/MotionPreset.h"
#include "model/TransitionKind.h"

namespace pelmora::Shots {

namespace {

// Sheet sizes follow from these: ten rows of six moments give 140 + 6 × 260 = 1700 by 10 × 130 =
// 1300 pixels.
constexpr int kLabelColumn = 140;
constexpr int kCellWidth = 260;
constexpr int kRowHeight = 130;
// The side asked of renderSheetStill, twice the cell width; the still is then scaled down smoothly
// into its cell.
constexpr double kCellSide = 520;
constexpr double kSampleLength = 6;
// Read as fractions of the entrance, or as seconds for a clip without one. The last value, 1.2,
// lies past the entrance and shows the clip at rest.
const std::vector<double> kEntranceTimes{0.06, 0.16, 0.3, 0.46, 0.66, 1.2};
const std::vector<double> kExitFractions{0.06, 0.2, 0.4, 0.6, 0.8, 0.97};

// Relies on the enum's order: the text presets stand in one run from typewriter to count, both
// included, so a new one must be declared inside that run.
bool isTextPreset(MotionPreset preset) {
    const int raw = static_cast<int>(preset);
    return raw >= static_cast<int>(MotionPreset::typewriter) &&
           raw <= static_cast<int>(MotionPreset::count);
}

double entranceLength(const Clip& clip) {
    if (clip.motionIn == MotionPreset::none) return 0;
    // The clip's own duration wins over the preset's default, and 60 % of the clip is the ceiling:
    // 3.6 s for a 6 s sample.
    return std::min(clip.motionInDuration.value_or(getDefaultDuration(clip.motionIn)),
                    0.6 * clip.duration);
}

double exitLength(const Clip& clip) {
    if (clip.motionOut == MotionPreset::none) return 0;
    return std::min(clip.motionOutDuration.value_or(getDefaultDuration(clip.motionOut)),
                    0.5 * clip.duration);
}

// Rows of cells: each row's project drawn at its times, its label at the left.
std::optional<QImage> drawRows(int columns, int rows,
                               const std::function<std::string(int)>& labelOf,
                               const std::function<Project(int)>& projectOf,
                               const std::function<double(int, int)>& timeOf) {
    if (columns <= 0 || rows <= 0) return std::nullopt;
    std::optional<QImage> sheet = makeSheet(kLabelColumn + kCellWidth * columns, kRowHeight * rows);
    if (!sheet) return std::nullopt;
    QPainter painter(&*sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int r = 0; r < rows; ++r) {
        // Built once per row and reused for all its columns; only the time changes from cell to
        // cell.
        const Project project = projectOf(r);
        const double top = kRowHeight * r;
        for (int i = 0; i < columns; ++i) {
            // A still that cannot be made leaves its cell empty; the sheet goes on.
            const std::optional<QImage> still = renderSheetStill(project, timeOf(r, i), kCellSide);
            if (!still) continue;
            // A margin of 2 pixels on each side leaves 256 by 126 of the 260 by 130 cell.
            painter.drawImage(QRectF(kLabelColumn + kCellWidth * i + 2, top + 2, 256, 126), *still);
        }
        drawSheetLabel(painter, labelOf(r), 128, 10, top + kRowHeight - 50 - 30);
    }
    // The painter has to let go of the image before the image is handed back.
    painter.end();
    return sheet;
}

std::vector<SheetTile> makeEntranceTiles(bool textPresets) {
    std::vector<SheetTile> tiles;
    for (MotionPreset preset : allCases<MotionPreset>()) {
        // The none preset is dropped by name, since the text test alone would sort it into one of
        // the two lists.
        if (preset == MotionPreset::none || isTextPreset(preset) != textPresets) continue;
        Clip clip = Seed::makePlainClip(
            textPresets ? Seed::makeSampleTitle("Make it move") : Seed::makePresetCard(), 0,
            kSampleLength);
        clip.motionIn = preset;
        tiles.push_back({std::string(getTitle(preset)), std::move(clip)});
    }
    return tiles;
}

}  // namespace

std::optional<QImage> drawClipSheet(
    const std::vector<SheetTile>& tiles, const std::vector<double>& times, bool absolute,
    const std::function<std::vector<double>(const Clip&)>& timesFor) {
    if (tiles.empty() || times.empty()) return std::nullopt;
    std::vector<std::vector<double>> rowTimes;
    for (const SheetTile& tile : tiles) {
        std::vector<double> row = times;
        if (timesFor) {
            row = timesFor(tile.clip);
            // Keeps one time per column: a short list is filled with 0 and a long one cut, so the
            // lookup by column below stays in range.
            row.resize(times.size(), 0);
        } else if (!absolute) {
            // A clip without an entrance (a loop) would show one frame six times: its
            // fractions are taken as seconds instead.
            const double entrance = entranceLength(tile.clip);
            if (entrance > 0)
                for (double& t : row) t *= entrance;
        }
        rowTimes.push_back(std::move(row));
    }
    // The callbacks hold references to tiles and rowTimes, which is sound because drawRows calls
    // them only before it returns.
    return drawRows(
        static_cast<int>(times.size()), static_cast<int>(tiles.size()),
        [&](int r) { return tiles[r].label; },
        [&](int r) { return Seed::makeSheetProject({tiles[r].clip}); },
        [&](int r, int i) { return rowTimes[r][i]; });
}

std::vector<double> exitSampleTimes(const Clip& clip) {
    std::vector<double> times;
    const double exit = exitLength(clip);
    // Counts back from the clip's end: a 6 s clip with a 0.5 s exit is sampled from 6 − 0.94 × 0.5
    // = 5.53 s to 5.985 s. Without an exit, all six times fall on the clip's end.
    for (double f : kExitFractions) times.push_back(clip.duration - (1 - f) * exit);
    return times;
}

std::optional<QImage> drawTextPresetSheet() {
    std::vector<SheetTile> tiles = makeEntranceTiles(true);
    // Loops join the same sheet but have no entrance, so drawClipSheet samples them in seconds.
    for (LoopMotion loop : allCases<LoopMotion>()) {
        if (loop == LoopMotion::none) continue;
        Clip clip = Seed::makePlainClip(Seed::makeProductTitle(), 0, kSampleLength);
        clip.motionLoop = loop;
        tiles.push_back({std::string(getTitle(loop)), std::move(clip)});
    }
    return drawClipSheet(tiles, kEntranceTimes);
}

std::optional<QImage> drawMotionPresetSheet() {
    return drawClipSheet(makeEntranceTiles(false), kEntranceTimes);
}

std::optional<QImage> drawExitPresetSheet() {
    using enum MotionPreset;
    std::vector<SheetTile> tiles;
    for (MotionPreset preset :
         {slideUp, zoomIn, pop, whip, lineReveal, blurIn, kinetic, wipe, shatter, pixelate}) {
        Clip clip = Seed::makePlainClip(
            isTextPreset(preset) ? Seed::makeProductTitle() : Seed::makePresetCard(), 0,
            kSampleLength);
        clip.motionOut = preset;
        tiles.push_back({std::string(getTitle(preset)) + " out", std::move(clip)});
    }
    // Here kExitFractions only sets the number of columns; the times themselves come from
    // exitSampleTimes.
    return drawClipSheet(tiles, kExitFractions, false, exitSampleTimes);
}

std::optional<QImage> drawTransitionSheet() {
    constexpr auto kinds = allCases<TransitionKind>();
    const std::vector<double> fractions{0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9};
    // Transition lengths in seconds. The project and the sample times both read them here, so the
    // samples always span the transition that was set.
    auto lengthOf = [](TransitionKind kind) {
        switch (kind) {
            case TransitionKind::whip:
                return 0.35;
            case TransitionKind::zoomThrough:
                return 0.5;
            case TransitionKind::spin:
                return 0.5;
            case TransitionKind::push:
                return 0.5;
            case TransitionKind::glitch:
                return 0.35;
            case TransitionKind::wipe:
                return 0.4;
            case TransitionKind::iris:
                return 0.4;
            case TransitionKind::lightLeak:
                return 0.8;
            case TransitionKind::shatter:
                return 0.7;
            default:
                return 0.4;
        }
    };
    return drawRows(
        static_cast<int>(fractions.size()), static_cast<int>(kinds.size()),
        [&](int r) { return std::string(getTitle(kinds[r])); },
        [&](int r) {
            Clip a = Seed::makeGradientClip("A", RGBA{1.0, 0.84, 0.3, 1}, RGBA{0.95, 0.3, 0.45, 1});
            Clip b =
                Seed::makeGradientClip("B", RGBA{0.2, 0.35, 0.95, 1}, RGBA{0.15, 0.85, 0.9, 1});
            // The cut lies at 2 s, and the incoming clip carries the transition. The sampling
            // below counts from the same 2, so the two must change together.
            b.start = 2;
            b.transition = Transition{kinds[r], lengthOf(kinds[r])};
            return Seed::makeSheetProject({Seed::makePlainClip(Seed::makeProductTitle(), 0, 4)},
                                          {std::move(a), std::move(b)});
        },
        [&](int r, int i) {
            const double length = lengthOf(kinds[r]);
            // The window is centred on the cut: lightLeak, 0.8 s long, runs from 1.6 to 2.4 s and
            // is sampled from 1.68 to 2.32 s, with the fourth column exactly at the cut.
            return 2 - length / 2 + fractions[i] * length;
        });
}

}  // namespace pelmora::Shots
