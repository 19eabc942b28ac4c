// The montage's captions panel on a real editor in the main window: the dock button opens it,
// the view switch and the settings, the Translate menu's lists and choices (Apertium on this
// computer), subtitle files made by the test in three encodings, the clips Generate and the
// rough cut choose, the busy state, and one real captions run on recorded speech.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>

#include <fstream>

#include "editor/ProjectEditor.h"
#include "sound/Translator.h"
#include "storage/AssetFiles.h"
#include "support/WhisperTestModel.h"
#include "support/SpeechFixtures.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Stepper.h"
#include "ui/montage/CaptionsFixture.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class CaptionsPanelTest : public testing::CaptionsTest {
protected:
    // Binary mode keeps line endings and UTF-16 bytes exactly as given. The temporary stream
    // closes at the end of its statement, so the file is complete when the path is returned.
    fs::path writeFile(const std::string& name, const std::string& bytes) {
        const fs::path file = scratch / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // A failed import is recorded and gives back an empty Asset, so the caller goes on without
    // reading from an empty list.
    Asset importFile(const fs::path& file) {
        const std::vector<Asset> assets = app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u) << file;
        return assets.empty() ? Asset{} : assets.front();
    }
    // The asset's kind picks audio or video content. Sound is not looked at, so a silent video
    // still becomes a video clip.
    static Clip assetClip(const Asset& asset, double start, double duration) {
        Clip clip;
        clip.start = start;
        clip.duration = duration;
        clip.layer.name = asset.name;
        const MediaContent media{asset.id, {{0, 0}, {1, 1}}};
        clip.layer.content = asset.kind == AssetKind::audio ? LayerContent::audio(media)
                                                            : LayerContent::video(media);
        return clip;
    }
};

TEST_F(CaptionsPanelTest, TheDockOpensThePanelAndCaptionsSwitchItFromSettingsToTheList) {
    openMontage();
    // A view found here would mean the panel is still listed as unbuilt.
    EXPECT_FALSE(UnbuiltViews::viewOf(MontagePanel::captions));
    auto* dockButton = workspace().findChild<QAbstractButton*>("dock-captions");
    ASSERT_TRUE(dockButton);
    EXPECT_TRUE(dockButton->isEnabled());
    testing::click(dockButton, QRectF(dockButton->rect()).center());
    settle();
    EXPECT_EQ(editor().getMontagePanel(), MontagePanel::captions);
    CaptionsPanel& shown = panel();
    // No captions: no switch, the settings, and the menu offering subtitles from the speech.
    EXPECT_FALSE(shown.viewSwitch()->isVisible());
    EXPECT_TRUE(shown.settings()->isVisible());
    EXPECT_FALSE(shown.list());
    EXPECT_EQ(shown.translateButton()->text().toStdString(), "Translated subtitles");
    EXPECT_EQ(shown.languagePicker()->count(), 35);
    EXPECT_EQ(shown.languagePicker()->currentText().toStdString(), "English (US)");
    ASSERT_EQ(shown.presetChips().size(), 9u);
    EXPECT_TRUE(shown.presetChips()[0]->isSelected());
    EXPECT_EQ(shown.presetChips()[2]->text().toStdString(), "Boxed");

    // The spoken language is the setting, written at once.
    shown.languagePicker()->setCurrentIndex(5);
    // Changing a combo box's index from code does not emit activated, which Qt keeps for a user's
    // choice, so the test emits it itself.
    emit shown.languagePicker()->activated(5);
    EXPECT_EQ(app->getSettings().transcriptionLocale(), "fr-FR");

    // The stepper stops at 1 and 12.
    for (int i = 0; i < 15; ++i) shown.wordsStepper()->step(1);
    EXPECT_EQ(shown.maxWords(), 12);
    EXPECT_EQ(shown.wordsStepper()->label().toStdString(), "At most 12 words per caption");
    for (int i = 0; i < 15; ++i) shown.wordsStepper()->step(-1);
    EXPECT_EQ(shown.maxWords(), 1);
    EXPECT_FALSE(shown.wordsStepper()->downButton()->isEnabled());

    // Captions arrive: the list shows, under "Captions · 3", with an empty search.
    editor().editProject("Setup", [](Project& p) {
        Track track;
        track.kind = TrackKind::caption;
        track.clips = testing::CaptionsTest::englishCaptions();
        p.timeline.tracks.push_back(std::move(track));
    });
    settle();
    ASSERT_TRUE(shown.list());
    EXPECT_TRUE(shown.list()->isVisible());
    EXPECT_TRUE(shown.viewSwitch()->isVisible());
    EXPECT_EQ(shown.viewSwitch()->item(0).title.toStdString(), "Captions · 3");
    EXPECT_EQ(shown.viewSwitch()->item(1).title.toStdString(), "Generate");
    EXPECT_EQ(shown.translateButton()->text().toStdString(), "Translate the captions");
    EXPECT_EQ(shown.list()->shownRows().size(), 3u);
    // Switching by hand removes the list altogether, so list() turns null instead of returning a
    // hidden widget. Fetch it again after each switch.
    shown.setShowsList(false);
    EXPECT_FALSE(shown.list());
    EXPECT_TRUE(shown.settings()->isVisible());
    // Back to the list before the job starts, so the checks below show that being busy overrides
    // this choice and that the choice returns afterwards.
    shown.setShowsList(true);

    // While a caption job runs: the settings with the busy text, Generate and Translate off.
    editor().setCaptionsBusy("1/2 · Extracting audio…");
    settle();
    EXPECT_FALSE(shown.list());
    EXPECT_TRUE(shown.settings()->isVisible());
    EXPECT_FALSE(shown.generateButton()->isEnabled());
    EXPECT_EQ(shown.generateButton()->text().toStdString(), "1/2 · Extracting audio…");
    EXPECT_TRUE(shown.generateSpinner()->isVisible());
    EXPECT_FALSE(shown.translateButton()->isEnabled());
    EXPECT_FALSE(shown.translateMenu()->isEnabled());
    // Importing a file and the rough cut stay available during a caption job.
    EXPECT_TRUE(shown.importButton()->isEnabled());
    EXPECT_TRUE(shown.roughCutButton()->isEnabled());
    shown.generate();  // refused while busy
    shown.chooseLanguage("es", "Spanish");
    settle();
    // Neither refused call says anything; a toast here would mean one of them went ahead or
    // complained.
    EXPECT_TRUE(toasts.empty());
    editor().setCaptionsBusy(std::nullopt);
    settle();
    ASSERT_TRUE(shown.list());
    EXPECT_TRUE(shown.generateButton()->isEnabled());
    EXPECT_EQ(shown.generateButton()->text().toStdString(), "Generate captions");
}

TEST_F(CaptionsPanelTest, TheMenuListsPreferredLanguagesOnceAndTheRestAfterADivider) {
    struct Case {
        QStringList preferred;
        std::vector<std::string> codes;
    };
    // In the first row fr-FR and fr-CA fold into one fr, xx-YY is dropped as unknown, pt becomes
    // pt-BR, and nb-NO and no share nb. The order of first appearance is kept. The last row shows
    // that the two Chinese scripts stay apart, with zh-TW read as zh-Hant.
    const Case cases[] = {
        {{"fr-FR", "fr-CA", "en-US", "xx-YY", "pt", "nb-NO", "no"}, {"fr", "en", "pt-BR", "nb"}},
        {{}, {}},
        {{"zh-TW", "zh-Hans-CN"}, {"zh-Hant", "zh-Hans"}},
    };
    for (const Case& c : cases) {
        const CaptionsPanel::MenuLists lists = CaptionsPanel::makeMenuLists(c.preferred);
        std::vector<std::string> codes;
        for (const auto& entry : lists.preferred) {
            codes.push_back(entry.id);
            EXPECT_EQ(entry.name, Translator::describeLanguage(entry.id));
            // No language may stand in both lists. Together with the fixed total of 27 below, this
            // catches one that is repeated across them or lost.
            for (const auto& other : lists.others) EXPECT_NE(other.id, entry.id);
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(lists.preferred.size() + lists.others.size(), 27u);
    }
    // The menu itself: the preferred entries, a divider only when there are some, the others.
    openMontage();
    CaptionsPanel& shown = panel();
    const CaptionsPanel::MenuLists& lists = CaptionsPanel::menuLists();
    const QList<QAction*> actions = shown.translateMenu()->actions();
    // The divider counts as an action: two preferred languages give 28 actions, none gives 27. The
    // lists come from the panel itself, so the test does not depend on which languages are
    // preferred where it runs.
    ASSERT_EQ(actions.size(), qsizetype(27 + (lists.preferred.empty() ? 0 : 1)));
    EXPECT_EQ(actions.back()->text().toStdString(), lists.others.back().name);
}

TEST_F(CaptionsPanelTest, LanguagesTheSameOneUnsupportedOnesAndRealApertiumTranslations) {
    // Nothing spoken and no captions: the setting's language is the speech's.
    openMontage();
    CaptionsPanel& bare = panel();
    // SetUp stored en-US as the spoken language, and that matches the plain code en, so the choice
    // is turned down with a hint and not an error.
    bare.chooseLanguage("en", "English");
    runUntil([&] { return !toasts.empty(); });
    EXPECT_EQ(lastToast(), "The speech is already in English: pick another language");
    EXPECT_EQ(toastStyle(), Toast::Style::info);

    app->closeEditor();
    settle();
    // Without this the earlier message would satisfy the next wait at once, and lastToast would
    // read the old answer.
    toasts.clear();
    openCaptions(englishCaptions());
    CaptionsPanel& shown = panel();
    // A copy, not a reference, so later comparisons show whether a refused choice altered the
    // project.
    const Project before = editor().getProject();
    shown.chooseLanguage("en", "English");
    runUntil([&] { return !toasts.empty(); });
    EXPECT_EQ(lastToast(), "The captions are already in English");
    EXPECT_EQ(editor().getProject(), before);

    // Runs only where this pair is missing, because an installed pair would really translate and
    // change the captions that `before` is compared with.
    if (Translator::checkAvailability("en", "ja") != Translator::Availability::installed) {
        toasts.clear();
        shown.chooseLanguage("ja", "Japanese");
        runUntil([&] { return !toasts.empty(); });
        EXPECT_EQ(lastToast(), "This computer can't translate English to Japanese yet");
        EXPECT_EQ(toastStyle(), Toast::Style::error);
        EXPECT_EQ(editor().getProject(), before);
        EXPECT_FALSE(shown.download());
    }

    // Placed after the refusals so those are still checked on a computer without the Spanish pair;
    // the test is then reported as skipped.
    if (Translator::checkAvailability("en", "es") != Translator::Availability::installed)
        GTEST_SKIP() << "apertium-eng-spa is not installed";
    toasts.clear();
    // Starts from the settings, so that showsList below proves that a finished translation brings
    // the list forward.
    shown.setShowsList(false);
    shown.chooseLanguage("es", "Spanish");
    // Waits for the toast and for the end of the job, since either one alone could be seen before
    // the other.
    runUntil([&] { return !toasts.empty() && !editor().getCaptionsBusy(); });
    // The search starts after the number of subtitles, so the check does not fix how many the
    // translation yields.
    EXPECT_NE(lastToast().find(" subtitles in Spanish · Ctrl+Z brings the captions back"),
              std::string::npos)
        << lastToast();
    EXPECT_EQ(toastStyle(), Toast::Style::success);
    EXPECT_TRUE(shown.showsList());
    std::string said;
    for (const Clip& clip : editor().listCaptionClips()) said += CaptionRow::captionText(clip) + " ";
    EXPECT_NE(said.find("tiempo"), std::string::npos) << said;
    // The look of the captions stays (none was passed).
    EXPECT_EQ(editor().listCaptionClips().front().layer.content.get<LayerContent::Caption>()->preset,
              CaptionPreset::karaoke);
    // One undo must bring back the whole timeline, so replacing the captions has to be a single
    // history entry.
    editor().undo();
    EXPECT_EQ(editor().getProject().timeline, before.timeline);
}

TEST_F(CaptionsPanelTest, SubtitleFilesInThreeEncodingsAnEmptyOneAndOneThatCannotBeRead) {
    openMontage();
    CaptionsPanel& shown = panel();
    // A look other than Clean is picked on purpose: the check at the end would prove little if the
    // panel already stood on Clean.
    shown.choosePreset(CaptionPreset::neon);
    const std::string srt =
        "1\r\n00:00:01,000 --> 00:00:02,500\r\nÉté à Paris\r\n\r\n"
        "2\r\n00:00:03,000 --> 00:00:04,000\r\nDéjà vu\r\n\r\n";
    // UTF-16 little-endian with its byte-order mark, from the UTF-8 text.
    const QString text = QString::fromUtf8(srt.data(), qsizetype(srt.size()));
    std::string utf16 = "\xFF\xFE";
    // Low byte first: É is U+00C9 and becomes C9 00. One QChar is one UTF-16 unit, so two bytes
    // each are enough.
    for (const QChar c : text) {
        utf16.push_back(char(c.unicode() & 0xFF));
        utf16.push_back(char(c.unicode() >> 8));
    }
    const std::string cp1252 = text.toLatin1().toStdString();  // é, à, É map alike in 1252
    // A folder with a subtitle file's name exists on disk but cannot be read as a file, which
    // gives the read error and not the one for an empty file.
    fs::create_directories(scratch / "folder.srt");
    struct Case {
        std::string name;
        std::string bytes;
        std::string toast;
        Toast::Style style;
        std::size_t captions;  // in the project afterwards
    };
    // Imports add up in the same project: 2, 4, then 6 captions, and the two failures leave 6. For
    // the WebVTT row, find("00:") gives 3, which cuts the leading "1" and its line break so the
    // text goes from the header straight to the first times.
    const Case cases[] = {
        {"utf8.srt", srt, "2 subtitles from utf8.srt", Toast::Style::success, 2},
        {"utf16.srt", utf16, "2 subtitles from utf16.srt", Toast::Style::success, 4},
        {"latin.vtt", "WEBVTT\n\n" + cp1252.substr(cp1252.find("00:")), "2 subtitles from latin.vtt",
         Toast::Style::success, 6},
        {"empty.srt", "", "No subtitle found in empty.srt", Toast::Style::error, 6},
        {"folder.srt", "", "This file can't be read", Toast::Style::error, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is already there and must not be opened for writing; the other names are
        // written just before their import.
        const fs::path file = c.name == "folder.srt" ? scratch / c.name : writeFile(c.name, c.bytes);
        shown.importSubtitleFile(file);
        settle();
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(toastStyle(), c.style);
        EXPECT_EQ(editor().listCaptionClips().size(), c.captions);
    }
    // Every encoding read the same words, in the Clean look whatever the panel's look.
    const std::vector<Clip> captions = editor().listCaptionClips();
    for (const Clip& clip : captions) {
        const CaptionContent& caption = *clip.layer.content.get<LayerContent::Caption>();
        EXPECT_EQ(caption.preset, CaptionPreset::clean);
        const std::string said = CaptionRow::captionText(clip);
        EXPECT_TRUE(said == "Été à Paris" || said == "Déjà vu") << said;
    }
    // The two failed imports came last, so finding this entry at the end shows that they added
    // none of their own.
    EXPECT_EQ(editor().getHistory().applied.back(), "Import subtitles");

    // Through the open panel: one file of the two types; cancelling does nothing.
    const std::size_t before = toasts.size();
    // No answer has been queued for the file panel, which stands for cancelling. The toast count
    // must not move.
    shown.importSubtitles();
    settle();
    ASSERT_FALSE(desktop.panels.empty());
    EXPECT_EQ(desktop.panels.back().filters, std::vector<std::string>{"Subtitles (*.srt *.vtt)"});
    EXPECT_FALSE(desktop.panels.back().multiple);
    EXPECT_EQ(toasts.size(), before);
    // The queued answer is a list holding one path, and it has to be there before importSubtitles
    // asks for it.
    desktop.panelAnswers.push_back({writeFile("again.srt", srt)});
    shown.importSubtitles();
    settle();
    settle();
    EXPECT_EQ(lastToast(), "2 subtitles from again.srt");
    EXPECT_TRUE(shown.showsList());
}

TEST_F(CaptionsPanelTest, GenerateAndRoughCutChooseTheirClips) {
    const bool speech = fs::exists(testing::speechTestData / "goforward.raw");
    if (!speech) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const Asset talking = importFile(testing::SpeechFixtures::get("recording.mp4"));
    const Asset voice = importFile(testing::SpeechFixtures::get("goforward.wav"));
    const fs::path muteFile = scratch / "mute.mp4";
    // A one-second test picture without an audio stream, limited to 60 s so a stuck ffmpeg cannot
    // hang the test.
    ASSERT_EQ(std::system(("timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=64x48:d=1 "
                           "-pix_fmt yuv420p -an '" + muteFile.string() + "'").c_str()),
              0);
    const Asset mute = importFile(muteFile);
    ASSERT_TRUE(talking.hasAudio);
    ASSERT_FALSE(mute.hasAudio);

    ProjectEditor& opened = openMontage({1080, 1920}, 0);
    const Clip picture = testing::makeColourClip(0, 1, {1, 0, 0, 1}, {{0, 0}, {100, 100}});
    // The whole sentence: two seconds of it leave a recogniser only "had he mar..." to guess from.
    const Clip talkingClip = assetClip(talking, 4, 7.5);
    const Clip muteClip = assetClip(mute, 3, 1);
    const Clip voiceClip = assetClip(voice, 0, 2);
    Clip title = testing::makeColourClip(0, 1, {1, 1, 1, 1}, {{0, 0}, {100, 100}}, "Title");
    title.layer.content = LayerContent::text(TextContent{"Hi", TextStyle{}});
    opened.editProject("Setup", [&](Project& p) {
        Track& main = p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex());
        // On the main track the colour clip covers 0 to 1, the silent video 3 to 4 and the talking
        // one 4 to 11.5. The silent video is therefore the first real video, which the rough cut's
        // expected choices rely on.
        main.clips = {picture, muteClip, talkingClip};
        Track sound;
        sound.kind = TrackKind::audio;
        sound.clips = {voiceClip};
        Track text;
        text.kind = TrackKind::text;
        text.clips = {title};
        p.timeline.tracks.push_back(std::move(sound));
        p.timeline.tracks.push_back(std::move(text));
    });
    settle();
    CaptionsPanel& shown = panel();

    const auto ids = [](const std::vector<Clip>& clips) {
        std::vector<Uuid> out;
        for (const Clip& clip : clips) out.push_back(clip.id);
        return out;
    };
    struct Choice {
        std::set<Uuid> selected;
        std::vector<Uuid> captioned;
        std::optional<Uuid> roughCut;
    };
    // In track order: the main track's talking clip comes before the one on the sound track added
    // after it.
    const std::vector<Uuid> everyClipWithSound{talkingClip.id, voiceClip.id};
    // A selected media clip is captioned even when it is silent, while a title or a colour clip
    // falls back to all clips with sound. The rough cut differs: one selected clip that is no
    // video gives nothing, and two selected clips give the same first video as no selection, not
    // the talking clip among them.
    const Choice choices[] = {
        {{}, everyClipWithSound, muteClip.id},
        {{title.id}, everyClipWithSound, std::nullopt},
        {{voiceClip.id}, {voiceClip.id}, std::nullopt},
        {{muteClip.id}, {muteClip.id}, muteClip.id},
        {{picture.id}, everyClipWithSound, std::nullopt},
        {{talkingClip.id, voiceClip.id}, everyClipWithSound, muteClip.id},
    };
    for (const Choice& c : choices) {
        opened.setSelectedClips(c.selected);
        EXPECT_EQ(ids(CaptionsPanel::chooseCaptionClips(opened)), c.captioned);
        EXPECT_EQ(CaptionsPanel::chooseRoughCutClip(opened), c.roughCut);
        toasts.clear();
        // Clears any request left by the previous row, so the null check below speaks for this
        // call alone.
        opened.setRushRequest(std::nullopt);
        shown.roughCut();
        settle();
        if (c.roughCut) {
            // Checks just that the refusal was not shown; another toast may still appear.
            EXPECT_TRUE(toasts.empty() || lastToast() != CaptionsPanel::roughCutNeedsVideo);
        } else {
            EXPECT_EQ(lastToast(), "Add or select a video clip");
            EXPECT_EQ(opened.getRushRequest(), std::nullopt);
        }
    }

    // One real run: the recording's speech becomes captions, and the list shows them.
    opened.setSelectedClips({talkingClip.id});
    toasts.clear();
    shown.setShowsList(false);
    shown.generate();
    settle();
    // The job must already be marked busy after the first settle, well before any result, so that
    // Generate cannot be pressed twice.
    EXPECT_TRUE(opened.getCaptionsBusy());
    EXPECT_FALSE(shown.generateButton()->isEnabled());
    runUntil([&] { return !opened.getCaptionsBusy() && !toasts.empty(); });
    EXPECT_NE(lastToast().find(" captions · 0 credits"), std::string::npos) << lastToast();
    const std::vector<Clip> captions = opened.listCaptionClips();
    ASSERT_FALSE(captions.empty());
    std::string said;
    for (const Clip& clip : captions) said += CaptionRow::captionText(clip) + " ";
    // A single word from the recording is looked for, which leaves room for small differences in
    // what the recogniser hears.
    EXPECT_NE(said.find("married"), std::string::npos) << said;
    // No look was picked in this test, so this is the one the panel starts with.
    EXPECT_EQ(captions.front().layer.content.get<LayerContent::Caption>()->preset,
              CaptionPreset::karaoke);
    EXPECT_TRUE(shown.showsList());
    ASSERT_TRUE(shown.list());
    // One row per caption: no search is active, so nothing may be filtered out.
    EXPECT_EQ(shown.list()->shownRows().size(), captions.size());
}

TEST_F(CaptionsPanelTest, TheTranscriptButtonAsksForTheTimelinesTranscript) {
    ProjectEditor& opened = openMontage();
    CaptionsPanel& shown = panel();
    const Uuid first = opened.getProject().timeline.tracks[0].clips[0].id;
    struct Case {
        std::set<Uuid> selected;
        std::optional<Uuid> clip;
    };
    // Without a selection the request covers the timeline and names no clip; with one clip
    // selected it carries that clip's id.
    for (const Case& c : {Case{{}, std::nullopt}, Case{{first}, first}}) {
        opened.setSelectedClips(c.selected);
        // Emptied before each call, so the request found afterwards must come from openTranscript
        // and not from the previous round.
        app->setTranscriptRequest(std::nullopt);
        shown.openTranscript();
        ASSERT_TRUE(app->getTranscriptRequest());
        const auto* timeline =
            std::get_if<TranscriptRequest::Source::Timeline>(&app->getTranscriptRequest()->source.value);
        ASSERT_TRUE(timeline);
        EXPECT_EQ(timeline->clip, c.clip);
        settle();
    }
    app->setTranscriptRequest(std::nullopt);
    settle();
}

}  // namespace
}  // namespace pelmora
