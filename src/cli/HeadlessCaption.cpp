// The caption job: one video imported into the run's library, timed words (a words file, or
// the speech transcribed on this computer) or a subtitle file, optionally translated, placed as
// captions of one look over the video in a new montage, and exported as an MPEG-4 movie.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "appmodel/AppModel.h"
#include "cli/Headless.h"
#include "cli/OffMain.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "model/CanvasFormat.h"
#include "model/CaptionLooks.h"
#include "model/Json.h"
#include "model/Timecode.h"
#include "platform/language/TextDecoding.h"
#include "sound/Transcriber.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"
#include "state/MediaLibrary.h"
#include "video/MontagePlayer.h"

namespace pelmora::Headless {
namespace {

// Applies only to captions made from untranslated words; the translation path passes on an unset
// --max-words as it is.
constexpr int defaultMaxWords = 5;

// Feeds both the usage line and the refusal of a wrong --style, so a look added to CaptionPreset
// shows up in both.
std::string lookNames(std::string_view separator) {
    std::string text;
    for (CaptionPreset look : allCases<CaptionPreset>()) {
        if (!text.empty()) text += separator;
        text += getRawValue(look);
    }
    return text;
}

std::string usageText() {
    return "Usage: Pelmora --caption <video> [--language en-US] [--translate French] [--words "
           "<json>] [--subtitles <srt|vtt>] [--style " +
           lookNames("|") + "] [--max-words 5] [--out <path>]";
}

// A failure with its line and status.
struct Failure {
    // Not derived from std::exception, so the handlers for that type let it pass and runCaption
    // has to catch it. A Failure built from a line alone means status 1.
    std::string line;
    int status = exitFailure;
};

// None when the file can't be opened. An empty file gives an empty string, because inserting no
// characters marks only `bytes` as failed, not `stream`.
std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    if (stream.bad()) return std::nullopt;
    return std::move(bytes).str();
}

// The words of a transcript object as the transcript cache stores it, else of a bare list
// (which names no locale). Times that are not finite make the file unusable.
std::pair<std::optional<std::string>, std::vector<Transcriber::Word>> readWordsFile(
    const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readFile(file);
    if (!bytes) throw Failure{"Couldn't read " + file.string()};
    std::pair<std::optional<std::string>, std::vector<Transcriber::Word>> result;
    try {
        const Json json = json::parse(*bytes);
        // Only the decoding is tried twice. Text that is not JSON goes straight to the outer
        // handler, and when the bare list fails as well, that second error is the one reported.
        try {
            Transcript transcript = json::decode<Transcript>(json);
            result = {transcript.locale, std::move(transcript.words)};
        } catch (const std::exception&) {
            result = {std::nullopt, json::decode<std::vector<Transcriber::Word>>(json)};
        }
    } catch (const std::exception& error) {
        throw Failure{file.filename().string() + " is not a list of timed words: " + error.what()};
    }
    for (const Transcriber::Word& word : result.second)
        if (!std::isfinite(word.start) || !std::isfinite(word.end))
            throw Failure{file.filename().string() + " has a word whose time is not a number."};
    return result;
}

// The words file's, else the speech transcribed in the spoken language.
std::pair<std::optional<std::string>, std::vector<Transcriber::Word>> captionWords(
    AppModel& app, Arguments arguments, const std::filesystem::path& video) {
    // A words file takes precedence, and --language is then not consulted. Its locale may be
    // missing, which later leaves the language out of the printed lines and the translation's
    // source unset.
    if (const auto words = optionURL(arguments, "--words")) return readWordsFile(*words);
    const std::string locale = spokenLanguage(app, arguments, video);
    try {
        // The lambda holds copies of the path and locale. Status lines go to standard error, so
        // standard output stays free for the result.
        return {locale, awaitOffMain([video, locale] {
                    return Transcriber().transcribe(
                        video, std::nullopt, locale,
                        [](const std::string& status) { printError(status); });
                })};
    } catch (const std::exception& error) {
        throw Failure{error.what()};
    }
}

// A file that can't be read or decoded ends with status 66; decoded text without a single cue ends
// with 65.
std::vector<TranscriptText::Cue> readSubtitles(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readFile(file);
    const std::optional<std::string> text = bytes ? decodeSubtitleText(*bytes) : std::nullopt;
    if (!text) throw Failure{"No file at " + file.string(), exitNoInput};
    std::vector<TranscriptText::Cue> cues = TranscriptText::parseSubtitles(*text);
    if (cues.empty())
        throw Failure{"No subtitle could be read in " + file.filename().string() +
                          " (SubRip .srt or WebVTT .vtt).",
                      exitDataError};
    return cues;
}

// Items that start before `end`, each ending at most there.
template <class Item>
std::vector<Item> cutAt(std::vector<Item> items, double end) {
    // The negated comparison also drops a start that is not a number. With an end of 10, an item
    // from 8 to 12 becomes 8 to 10, while one starting at exactly 10 goes, as it would have no
    // length.
    std::erase_if(items, [end](const Item& item) { return !(item.start < end); });
    for (Item& item : items) item.end = std::min(item.end, end);
    return items;
}

// The command line once checked. At most one of `subtitles` and `target` is set, which lets the
// job treat them as separate paths, and `maxWords` stays empty when not given so that each path
// can apply its own default.
struct Options {
    std::filesystem::path video;
    std::optional<std::filesystem::path> subtitles;
    std::optional<std::string> target;
    CaptionPreset look = CaptionPreset::karaoke;
    std::optional<int> maxWords;
    std::filesystem::path out;
};

// Runs before anything is imported, so a refused option leaves the library and projects untouched.
Options readOptions(Arguments arguments) {
    Options options;
    const std::optional<std::filesystem::path> video = optionURL(arguments, "--caption");
    if (!video) throw Failure{usageText(), exitUsage};
    std::error_code missing;
    // The error_code overload does not throw; a path that can't be examined counts as missing.
    if (!std::filesystem::exists(*video, missing))
        throw Failure{"No file at " + video->string(), exitNoInput};
    options.video = *video;
    options.subtitles = optionURL(arguments, "--subtitles");
    try {
        options.target = translateTarget(arguments);
    } catch (const UsageError& error) {
        throw Failure{error.what(), exitUsage};
    }
    if (options.subtitles && options.target)
        throw Failure{
            "--subtitles are shown as they are: translate the speech instead, without --subtitles.",
            exitUsage};
    // A given style wins. Without one, subtitles and translations get the clean look, and plain
    // speech keeps the karaoke look set in Options.
    if (const auto style = optionValue(arguments, "--style")) {
        const std::optional<CaptionPreset> look = parseRawValue<CaptionPreset>(*style);
        if (!look) throw Failure{"--style is one of " + lookNames(", "), exitUsage};
        options.look = *look;
    } else if (options.subtitles || options.target) {
        options.look = CaptionPreset::clean;
    }
    if (const auto text = optionValue(arguments, "--max-words")) {
        // Only a whole number counts; anything else is as if the option were absent.
        try {
            std::size_t used = 0;
            // stoll stops at the first character that is not a digit, so "5x" uses one of two
            // characters and is ignored; text without a number or out of range throws. Whole
            // numbers are clamped before the narrowing cast: 0 becomes 1 and 40 becomes 12.
            const long long number = std::stoll(*text, &used);
            if (used == text->size())
                options.maxWords = static_cast<int>(std::clamp<long long>(number, 1, 12));
        } catch (const std::exception&) {
        }
    }
    if (const auto out = optionURL(arguments, "--out")) {
        options.out = *out;
    } else {
        options.out = options.video;
        // replace_extension adds the dot itself: "talk.mov" gives "talk.captions.mp4" in the same
        // folder, a name different from the source's.
        options.out.replace_extension("captions.mp4");
    }
    return options;
}

// The text is settled before a project exists: cues, words, or words turned into translated
// subtitles. Then the video goes into a new project, the captions are placed over its clip and the
// movie is exported. Refusals leave as Failure, except the two bare failure returns, which print
// no line.
int caption(AppModel& app, Arguments arguments) {
    const Options options = readOptions(arguments);

    const std::vector<Asset> imported =
        app.getLibrary().importFiles({options.video}, AssetOrigin::imported());
    if (imported.empty() || imported.front().kind != AssetKind::video)
        throw Failure{"This file isn't a video Pelmora can open.", exitDataError};
    const Asset& asset = imported.front();

    std::vector<TranscriptText::Cue> cues;
    std::optional<std::string> locale;
    std::vector<Transcriber::Word> words;
    std::vector<Translator::Subtitle> subtitles;
    // The subtitle path leaves `words` and `locale` empty, so the lines printed later name no
    // language.
    if (options.subtitles) {
        cues = readSubtitles(*options.subtitles);
    } else {
        std::tie(locale, words) = captionWords(app, arguments, options.video);
        if (words.empty())
            throw Failure{"No speech was heard" +
                          (locale ? " in " + Transcriber::describeLocale(*locale) : std::string()) +
                          ". Give the language spoken: --language en-US"};
    }
    const std::string localePart =
        locale ? " · " + Transcriber::describeLocale(*locale) : std::string();
    if (options.target) {
        printError(std::to_string(words.size()) + " words" + localePart + ". " +
                   translatingLine(*options.target));
        // Without a locale the source stays unset, and resolveSource is given the words along with
        // it.
        const std::optional<std::string> source =
            locale ? std::optional(Translator::normalizeLanguage(*locale)) : std::nullopt;
        try {
            const std::vector<Transcriber::Word> translation =
                awaitOffMain([words, source, target = *options.target] {
                    // A neural pair's model comes from the hub the first time.
                    Translator::prepareTranslation(Translator::resolveSource(words, source), target,
                                                   modelDownloadPrinter());
                    return Translator::translateWords(words, source, target,
                                                      printTranslationProgress);
                });
            // The optional limit is passed on unset when --max-words is absent, not replaced by 5.
            subtitles = Translator::makeSubtitles(translation, *options.target, options.maxWords);
        } catch (const std::exception& error) {
            throw Failure{error.what()};
        }
    }

    const CanvasFormat format = CanvasFormat::makeForVideo(static_cast<double>(asset.pixelWidth),
                                                           static_cast<double>(asset.pixelHeight));
    app.createProject(format, asset.name, Workspace::montage);
    ProjectEditor* editor = app.getEditor();
    if (!editor) return exitFailure;
    editor->addAssetClip(asset, std::nullopt, false);

    // Probed away from the main thread. No answer, or the rate the project already has, leaves the
    // timeline as it is; a change is made before the clip's bounds are read and the captions
    // placed.
    const std::optional<int> rate =
        awaitOffMain([video = options.video] { return MediaLibrary::probeFrameRate(video); });
    if (rate && *rate != editor->getProject().timeline.fps) editor->setFrameRate("Frame rate", *rate);

    const Timeline& timeline = editor->getProject().timeline;
    const std::size_t mainIndex = timeline.findMainTrackIndex();
    // Also covers an index past the last track, so the access below stays in range.
    if (mainIndex >= timeline.tracks.size() || timeline.tracks[mainIndex].clips.empty())
        return exitFailure;
    // A copy, because placing captions edits the same timeline and could invalidate a reference
    // into it.
    const Clip clip = timeline.tracks[mainIndex].clips[0];
    // Translated subtitles and imported cues are cut here, so none of them runs on after the video
    // has ended.
    const double clipEnd = clip.start + clip.duration;

    if (options.target) {
        std::vector<CaptionRecord> records;
        for (Translator::Subtitle& subtitle : cutAt(subtitles, clipEnd))
            records.push_back({subtitle.start, subtitle.end, std::move(subtitle.text),
                               std::move(subtitle.words)});
        placeCaptionClips(*editor, std::move(records), options.look, std::nullopt,
                          "Translated subtitles", false);
    } else if (options.subtitles) {
        addCaptions(*editor, cutAt(cues, clipEnd), options.look, std::nullopt,
                    CaptionNames::importSubtitles);
    } else {
        const Size canvas = editor->getProject().format.size;
        // Words are passed uncut, together with the id of the clip they belong to.
        addAutoCaptionsToClip(*editor, clip.id, words,
                              makeCaptionStyle(options.look, canvas.width, canvas.height),
                              options.look, std::nullopt, options.maxWords.value_or(defaultMaxWords));
    }

    // Counted in the editor rather than from the input, since cutting can drop every item and
    // grouping makes fewer captions than words. With none, the run stops before the export.
    const std::size_t captions = editor->listCaptionClips().size();
    if (captions == 0) throw Failure{"No caption could be placed."};
    if (options.target) {
        printError(std::to_string(captions) + " subtitles in " +
                   Translator::describeLanguage(*options.target) + ". Exporting…");
    } else if (options.subtitles) {
        printError(std::to_string(captions) + " subtitles. Exporting…");
    } else {
        printError(std::to_string(words.size()) + " words, " + std::to_string(captions) +
                   " captions" + localePart + ". Exporting…");
    }

    std::error_code folderError;
    // A folder that already exists is no error, and a path without a parent leaves folderError
    // clear.
    if (options.out.has_parent_path())
        std::filesystem::create_directories(options.out.parent_path(), folderError);
    if (folderError) throw Failure{folderError.message()};

    // The export works on its own copy of the project, taken once the captions are in place, and
    // not on the editor's live state.
    const Project project = editor->getProject();
    const Size canvas = project.format.size;
    ExportSettings settings;
    settings.resolution = ExportSettings::Resolution::p1080;
    settings.codec = ExportSettings::Codec::h264;
    // Follows the canvas: 1280 × 720 sets 720 here even though the resolution above is p1080.
    settings.exactShortSide = std::min(canvas.width, canvas.height);
    try {
        awaitOffMain([project, settings, out = options.out] {
            // Progress holds a mutex and can't be copied, while std::function needs a copyable
            // callable; the shared pointer bridges the two.
            auto progress = std::make_shared<Progress>();
            MontagePlayer::exportMovie(project, settings, out,
                                       [progress](double fraction) { progress->report(fraction); });
        });
    } catch (const std::exception& error) {
        throw Failure{error.what()};
    }

    printError(std::to_string(std::lround(canvas.width)) + " × " +
               std::to_string(std::lround(canvas.height)) + " · " +
               formatTimecode(project.timeline.computeDuration()));
    // Printed only after the export has succeeded, so a script can take standard output as the
    // path of a finished movie; the summary above goes to standard error.
    printResult(options.out.string());
    return exitOK;
}

}  // namespace

int runCaption(AppModel& app, Arguments arguments) {
    // Turns each Failure into its line and status. Other exceptions pass through to run, which
    // prints them and ends with status 1.
    try {
        return caption(app, arguments);
    } catch (const Failure& failure) {
        printError(failure.line);
        return failure.status;
    }
}

}  // namespace pelmora::Headless
