// The montage's audio panel on a real editor in the main window: the voice picker's sections
// and prices, voices spoken by eSpeak NG on this computer and by the generation service's
// stand-in, cloning, the shared busy row, music at the start and effects at the playhead, the
// free sounds searched and downloaded from the audio search's stand-in (and what is refused),
// sounds imported from disk, the library's rows, and jobs that end after the editor closed.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QStandardItemModel>

#include <cstdlib>

#include "cloud/ElementItem.h"
#include "cloud/FreeSoundDownload.h"
#include "editor/ProjectEditor.h"
#include "ui/montage/AudioPanel.h"
#include "ui/montage/GenerationPanelsFixture.h"
#include "ui/montage/PanelBusyRow.h"
#include "ui/montage/PanelTextBox.h"
#include "ui/montage/VoicePicker.h"
#include "ui/shell/PendingCard.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Adds to the shared montage fixture the steps these tests repeat. The editor(), app, desktop, fal
// and openverse they use are inherited; each test calls openMontage() before it asks for the
// panel.
class AudioPanelTest : public testing::GenerationPanelsTest {
protected:
    AudioPanel& panel() { return shown<AudioPanel>(MontagePanel::audio); }
    // Replaces the whole script, then settles, so a caller can read the price line and the button
    // state straight after.
    static void type(AudioPanel& shown, const QString& script) {
        shown.scriptBox()->setPlainText(script);
        settle();
    }
    // A sound file of `seconds` seconds made by ffmpeg (silence, 8 kHz mono).
    fs::path silence(const std::string& name, double seconds) {
        // The source anullsrc never ends by itself, so -t is what gives the file its length. With
        // -y a name used twice overwrites the earlier file, and the single quotes let the scratch
        // path hold spaces. The timeout ends a hanging ffmpeg after 60 s.
        const fs::path out = scratch / name;
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
                                    "anullsrc=r=8000:cl=mono -t " +
                                    std::to_string(seconds) + " -c:a pcm_s16le '" + out.string() + "'";
        // EXPECT and not ASSERT: a fatal googletest assertion returns without a value, which does
        // not compile in a function that returns a path.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return out;
    }
};

// The id is built from the name, so a test can predict it: "V100" gets "id-V100". The name is
// copied for both fields; only the language is moved.
LocalVoices::Voice localVoice(std::string name, std::string language, bool personal = false) {
    return {"id-" + name, name, std::move(language), "Standard", personal};
}

TEST_F(AudioPanelTest, APickerOfThreeSectionsAndAPriceLineThatFollowsVoiceScriptAndKey) {
    openMontage();
    AudioPanel& shown = panel();
    // Nothing has been picked yet, so this pins the default voice, both as the panel's value and
    // as the picker's text.
    EXPECT_EQ(shown.voice(), VoiceChoice::eleven("Charlotte"));
    EXPECT_EQ(shown.voicePicker()->currentText().toStdString(), "Charlotte");
    // Headers are shown but cannot be chosen.
    auto* model = qobject_cast<QStandardItemModel*>(shown.voicePicker()->model());
    // Fatal, because the model is dereferenced on the next lines. A picker with another kind of
    // model would give null here.
    ASSERT_TRUE(model);
    EXPECT_EQ(model->item(0)->text().toStdString(), "Free · on this computer");
    // With no flags an item is neither enabled nor selectable, which is what keeps a header from
    // being picked.
    EXPECT_EQ(model->item(0)->flags(), Qt::NoItemFlags);

    struct Row {
        // True gives the generator a key of its own and the price is expected in dollars; false
        // removes it and the price is expected in credits.
        bool key;
        VoiceChoice voice;
        int characters;
        const char* line;
    };
    const CustomVoice cloned{"v-1", "Me", "minimax", {}};
    // Both ends of the price are covered. An empty script costs 0.00 $ with a key but still 1
    // credit without one, and 500 characters cost 0.05 $ or 20 credits. A cloned voice costs the
    // same as a ready-made one, and a voice of this computer is free with or without a key and
    // whatever the length.
    const Row rows[] = {
        {true, VoiceChoice::eleven("Charlotte"), 0, "≈ 0.00 $"},
        {true, VoiceChoice::eleven("Charlotte"), 500, "≈ 0.05 $"},
        {true, VoiceChoice::custom(cloned), 500, "≈ 0.05 $"},
        {false, VoiceChoice::eleven("Charlotte"), 0, "1 credit"},
        {false, VoiceChoice::eleven("Charlotte"), 500, "20 credits"},
        {false, VoiceChoice::custom(cloned), 500, "20 credits"},
        {true, VoiceChoice::system("gmw/en-US", "English"), 500, "Free · on this computer"},
        {false, VoiceChoice::system("gmw/en-US", "English"), 0, "Free · on this computer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Key and voice are changed before the text, so the settle() inside type() comes after all
        // three changes and before the label is read.
        app->getGenerator().setOverrideFalKey(row.key ? std::optional<std::string>("k-112") : std::nullopt);
        shown.setVoice(row.voice);
        // The letter é is one character but two bytes in UTF-8. 500 of them must be priced as 500;
        // a count of bytes would give 1000 and double the price.
        type(shown, QString(row.characters, QChar(u'é')));
        EXPECT_EQ(shown.priceLabel()->text().toStdString(), row.line);
    }

    // Spaces and tabs leave the button off; a line break or a letter turns it on.
    for (const auto& [script, enabled] : std::vector<std::pair<QString, bool>>{
             {"", false}, {" \t  ", false}, {"\n", true}, {" a ", true}}) {
        // The last row above left a voice of this computer chosen and no key, so the button is
        // checked here in that state.
        type(shown, script);
        EXPECT_EQ(shown.generateButton()->isEnabled(), enabled) << script.toStdString();
    }
}

TEST_F(AudioPanelTest, VoicesOfThisComputerAreEnglishTheLocalesOrPersonalAndTheFirst24) {
    // The list covers each reason to keep or drop a voice: two English ones, one German, one
    // French, and a personal one whose Italian matches none of the locales below.
    const std::vector<LocalVoices::Voice> all = {
        localVoice("Anna", "de-DE"), localVoice("Ben", "en-GB"), localVoice("Chloé", "fr-FR"),
        localVoice("Me", "it-IT", true), localVoice("Zoe", "en-US")};
    struct Row {
        const char* locale;
        std::vector<std::string> kept;
    };
    // Only the language part of the locale counts, so "fr_FR" keeps "fr-FR" although the
    // separators differ. "C" matches no voice's language, which leaves the English and personal
    // ones. The vectors are compared whole, so the input order must survive too.
    const Row rows[] = {{"fr_FR", {"Ben", "Chloé", "Me", "Zoe"}},
                        {"de_DE", {"Anna", "Ben", "Me", "Zoe"}},
                        {"C", {"Ben", "Me", "Zoe"}}};
    for (const Row& row : rows) {
        std::vector<std::string> names;
        for (const auto& voice : VoicePicker::offered(all, row.locale)) names.push_back(voice.name);
        EXPECT_EQ(names, row.kept) << row.locale;
    }
    // The star marks a personal voice; the ordinary voice read from row 24 below has none.
    EXPECT_EQ(VoicePicker::itemText(localVoice("Me", "en-US", true)).toStdString(),
              "★ Me · en-US · Standard");

    // Thirty voices: the first 24 in the first section; no cloned section without clones.
    std::vector<LocalVoices::Voice> thirty;
    // Names run from V100 to V129, so the number shows the position: the 24th and last one kept is
    // V123.
    for (int i = 0; i < 30; ++i) thirty.push_back(localVoice("V" + std::to_string(100 + i), "en-US"));
    QStandardItemModel model;
    // The returned choices run parallel to the model's rows, headers included, so one index serves
    // both. Row 0 is the first header and V100 is therefore at index 1.
    std::vector<std::optional<VoiceChoice>> choices = VoicePicker::fill(model, thirty, {});
    // One header and 24 voices of this computer, then one header and 20 voices of the service: 46
    // rows.
    ASSERT_EQ(model.rowCount(), 1 + 24 + 1 + 20);
    EXPECT_EQ(model.item(24)->text().toStdString(), "V123 · en-US · Standard");
    EXPECT_EQ(model.item(25)->text().toStdString(), "ElevenLabs · AI");
    EXPECT_EQ(*choices[1], VoiceChoice::system("id-V100", "V100"));
    // The second header is row 25, so its voices begin at 26; Charlotte is the tenth of them, at
    // row 35.
    EXPECT_EQ(*choices[26 + 9], VoiceChoice::eleven("Charlotte"));
    // The same model is filled again and must end at 48 rows, not 94: fill() replaces the old
    // rows. The clone's section comes last, with its header at 46 and the voice at 47.
    choices = VoicePicker::fill(model, thirty, {CustomVoice{"v-1", "Me", "minimax", {}}});
    ASSERT_EQ(model.rowCount(), 1 + 24 + 1 + 20 + 2);
    EXPECT_EQ(model.item(46)->text().toStdString(), "My cloned voices");
    EXPECT_EQ(model.item(46)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(*choices[47], VoiceChoice::custom(CustomVoice{"v-1", "Me", "minimax", {}}));
}

// The process's locale is read once, at its start: the French run is a run of its own.
TEST_F(AudioPanelTest, AFrenchLocaleKeepsTheFrenchVoicesOfESpeak) {
    // Outside a French locale the test starts its own program again with LC_ALL changed and judges
    // only the exit code. The child finds a French locale, skips this branch and makes the real
    // checks below.
    if (!QLocale::system().name().startsWith(QStringLiteral("fr"))) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "fr_FR.UTF-8");
        // With the shard variables inherited, the child could assign its single test to another
        // shard, run nothing and still exit with 0. With GTEST_OUTPUT it could write over the
        // parent's report.
        for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_OUTPUT"}) env.remove(name);
        child.setProcessEnvironment(env);
        // Standard error joins standard output, so the readAll() in the failure message below
        // shows both.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=AudioPanelTest.AFrenchLocaleKeepsTheFrenchVoicesOfESpeak"});
        // Waits up to five minutes. Fatal, because the exit code means nothing until the child has
        // finished.
        ASSERT_TRUE(child.waitForFinished(300000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    openMontage();
    AudioPanel& shown = panel();
    // The voices are loaded while events run, so the list may only be judged once the panel says
    // it is complete.
    ASSERT_TRUE(testing::runEventsUntil([&] { return shown.voicesLoaded(); }));
    bool french = false;
    for (const LocalVoices::Voice& voice : shown.localVoices()) {
        EXPECT_TRUE(voice.language.starts_with("en") || voice.language.starts_with("fr"))
            << voice.language;
        // The loop alone would also pass on an empty list or on English voices only; this flag
        // requires at least one French voice.
        french = french || voice.language.starts_with("fr");
    }
    EXPECT_TRUE(french);
}

TEST_F(AudioPanelTest, AVoiceOfThisComputerLandsAtThePlayheadAndASecondOnASecondTrack) {
    openMontage();
    AudioPanel& shown = panel();
    ASSERT_TRUE(testing::runEventsUntil([&] { return shown.voicesLoaded(); }));
    // English only here (the process's locale is not French): eSpeak's English voices.
    ASSERT_FALSE(shown.localVoices().empty());
    for (const LocalVoices::Voice& voice : shown.localVoices())
        EXPECT_TRUE(voice.language.starts_with("en") || voice.isPersonal) << voice.language;
    const LocalVoices::Voice& first = shown.localVoices().front();
    const int row = shown.voicePicker()->findText(VoicePicker::itemText(first));
    // Row 0 is the header, so the first voice offered must be row 1.
    ASSERT_EQ(row, 1);
    shown.voicePicker()->setCurrentIndex(row);
    // Qt emits activated only when a user picks an item, not on setCurrentIndex(), so the test
    // sends the signal itself.
    emit shown.voicePicker()->activated(row);
    EXPECT_EQ(shown.voice(), VoiceChoice::system(first.id, first.name));
    EXPECT_EQ(shown.priceLabel()->text().toStdString(), "Free · on this computer");

    type(shown, QStringLiteral("Hello there."));
    editor().setPlayhead(1.5);
    // The playhead stays at 1.5 for both takes, so the second voice meets the first one at the
    // same place.
    for (int take = 1; take <= 2; ++take) {
        SCOPED_TRACE(take);
        shown.generateButton()->click();
        // Checked with no events run since the click: the row's text and the disabled button must
        // be set within the click itself. The clone button stays usable meanwhile.
        EXPECT_EQ(shown.busyRow()->text().toStdString(), "Generating the voice…");
        EXPECT_FALSE(shown.generateButton()->isEnabled());
        EXPECT_TRUE(shown.cloneButton()->isEnabled());
        EXPECT_TRUE(app->getLibrary().pending().empty());  // no card for a voice of this computer
        runUntil([&] { return audioClips().size() == std::size_t(take); });
        EXPECT_EQ(toastText(), "Voice added at the playhead");
        EXPECT_EQ(toastStyle(), Toast::Style::success);
        EXPECT_FALSE(shown.busy());
        EXPECT_FALSE(shown.busyRow()->isVisible());
    }
    const std::vector<const Track*> tracks = audioTracks();
    ASSERT_EQ(tracks.size(), 2u);
    // One clip on each track, both starting at 1.5: the second take was neither pushed later on
    // the first track nor laid over the first clip.
    for (const Track* track : tracks) {
        ASSERT_EQ(track->clips.size(), 1u);
        EXPECT_DOUBLE_EQ(track->clips[0].start, 1.5);
    }
    EXPECT_EQ(editor().getUndoName(), "Add sound");
    // The library inserts in front, so front() is the voice made last.
    const Asset voiceAsset = app->getLibrary().assets().front();
    EXPECT_TRUE(std::holds_alternative<AssetOrigin::Voice>(voiceAsset.origin.value));
    EXPECT_GT(voiceAsset.duration, 0.3);
    // The library's rows list both, marked as made by AI.
    ASSERT_EQ(shown.soundRows().size(), 2u);
}

TEST_F(AudioPanelTest, ServiceVoicesLandAtTheLaterPlayheadAndAClonedVoiceJoinsThePicker) {
    useKey();
    openMontage();
    AudioPanel& shown = panel();
    returnSound();
    // Holds the job in progress until COMPLETED is set below, which gives the test time to see the
    // card and to move the playhead.
    fal.setStatusNames({"IN_PROGRESS"});
    type(shown, QStringLiteral("Welcome to the trip."));
    shown.generateButton()->click();
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.submissions().size() == 1; }));
    runUntil([&] { return shown.jobCards().size() == 1; });
    EXPECT_EQ(shown.jobCards()[0]->pending().model, "ElevenLabs · Charlotte");
    editor().setPlayhead(3);  // moved while the voice is made
    fal.setStatusNames({"COMPLETED"});
    runUntil([&] { return audioClips().size() == 1; });
    // The clip starts at 3, so the position is read when the job ends and not when the button was
    // clicked.
    EXPECT_DOUBLE_EQ(audioClips()[0].start, 3);
    EXPECT_EQ(toastText(), "Voice added at the playhead");
    const auto first = fal.submissions()[0];
    EXPECT_EQ(first.path, "/fal-ai/elevenlabs/tts/eleven-v3");
    EXPECT_EQ(Json::parse(first.body).at("voice"), "Charlotte");
    EXPECT_EQ(Json::parse(first.body).at("text"), "Welcome to the trip.");

    // A clone of a 12 s recording becomes the chosen voice in a third section.
    desktop.panelAnswers.push_back({testing::MediaFixtures::get("speech-12.wav")});
    // This answer takes the place of the sound set earlier, so returnSound() is called again
    // before the next voice is made. The id comes back at the end of the test as the voice_id sent
    // with the script.
    fal.setResultJSON({{"custom_voice_id", "v-77"}});
    shown.cloneButton()->click();
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_EQ(desktop.panels[0].title, "Choose a recording of the voice (10 s minimum, no music)");
    EXPECT_FALSE(desktop.panels[0].multiple);
    EXPECT_EQ(shown.busyRow()->text().toStdString(), "Cloning the voice…");
    runUntil([&] { return !shown.busy(); });
    // The voice takes its name from the recording's file name without the extension.
    EXPECT_EQ(toastText(), "Voice “speech-12” is ready");
    EXPECT_EQ(toastStyle(), Toast::Style::success);
    ASSERT_EQ(app->getSettings().customVoices().size(), 1u);
    const CustomVoice clone = app->getSettings().customVoices()[0];
    EXPECT_EQ(shown.voice(), VoiceChoice::custom(clone));
    auto* model = qobject_cast<QStandardItemModel*>(shown.voicePicker()->model());
    // With a single clone the last row is the voice itself, so its header is the second from the
    // end.
    EXPECT_EQ(model->item(model->rowCount() - 2)->text().toStdString(), "My cloned voices");
    EXPECT_EQ(shown.voicePicker()->currentText().toStdString(), "speech-12");

    // The cloned voice speaks through the second voice model.
    returnSound();
    shown.generateButton()->click();
    runUntil([&] { return audioClips().size() == 2; });
    const auto last = fal.submissions().back();
    EXPECT_EQ(last.path, "/fal-ai/minimax/speech-02-hd");
    // This model takes the voice inside voice_setting, while the first one took it as "voice" at
    // the top level.
    EXPECT_EQ(Json::parse(last.body).at("voice_setting").at("voice_id"), "v-77");
    // The second voice at the same playhead goes to a second track.
    EXPECT_EQ(audioTracks().size(), 2u);
}

TEST_F(AudioPanelTest, BusyShowsTheLaterJobAndGoesAtTheFirstEndAndAShortCloneIsRefused) {
    useKey();
    openMontage();
    AudioPanel& shown = panel();
    returnSound();
    // The music must still be running when the clone fails, so it is held in progress until the
    // end of the test.
    fal.setStatusNames({"IN_PROGRESS"});
    shown.musicField()->setText(QStringLiteral("calm piano"));
    shown.musicButton()->click();
    EXPECT_EQ(shown.busyRow()->text().toStdString(), "Composition…");
    EXPECT_TRUE(shown.busyRow()->isVisible());
    // Waits until the music has reached the service, so the clone started next is surely the later
    // job.
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.submissions().size() == 1; }));

    // Eight seconds of speech, below the ten that cloning needs.
    desktop.panelAnswers.push_back({testing::MediaFixtures::get("speech-8.wav")});
    shown.cloneButton()->click();
    settle();
    EXPECT_EQ(shown.busyRow()->text().toStdString(), "Cloning the voice…");
    // The music has not ended, yet busy() turns false: the jobs share one busy state, and the
    // first to end clears it.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !shown.busy(); }));
    EXPECT_EQ(toastText(), "At least 10 seconds of speech are needed.");
    EXPECT_EQ(toastStyle(), Toast::Style::error);
    EXPECT_FALSE(shown.busyRow()->isVisible());
    EXPECT_TRUE(app->getSettings().customVoices().empty());
    // The music still runs, shown among the running sound jobs.
    runUntil([&] { return shown.jobCards().size() == 1; });
    EXPECT_EQ(shown.jobCards()[0]->pending().model, "AI music");
    // Lets the music finish and checks that the failed clone did not keep it from landing on the
    // timeline.
    fal.setStatusNames({"COMPLETED"});
    runUntil([&] { return audioClips().size() == 1; });
}

TEST_F(AudioPanelTest, MusicStartsAtZeroAndAnEffectAtThePlayheadWithoutAToast) {
    useKey();
    openMontage({1080, 1920}, 7);
    AudioPanel& shown = panel();
    returnSound();
    // Any position but 0 would do: it tells music, which must start at 0, from an effect, which
    // must start here.
    editor().setPlayhead(12);
    EXPECT_FALSE(shown.musicButton()->isEnabled());
    shown.musicField()->setText(QStringLiteral(" "));
    EXPECT_TRUE(shown.musicButton()->isEnabled());  // not trimmed
    shown.musicField()->setText(QStringLiteral("calm lo-fi"));
    shown.musicButton()->click();
    runUntil([&] { return audioClips().size() == 1; });
    EXPECT_DOUBLE_EQ(audioClips()[0].start, 0);
    EXPECT_EQ(Json::parse(fal.submissions().back().body).at("lyrics"), "[inst]");
    shown.effectField()->setText(QStringLiteral("fast whoosh"));
    shown.effectButton()->click();
    runUntil([&] { return audioClips().size() == 2; });
    EXPECT_DOUBLE_EQ(audioClips()[1].start, 12);
    // The description stays in the field after the job, ready to be used again.
    EXPECT_EQ(shown.musicField()->text().toStdString(), "calm lo-fi");
    EXPECT_FALSE(app->getToast());
    EXPECT_FALSE(shown.busy());
}

TEST_F(AudioPanelTest, FreeSoundsShowTwelveRowsAndOnlyRealSoundsOverHttpAreAdded) {
    openMontage();
    AudioPanel& shown = panel();
    openverse.setSounds(20);
    shown.searchField()->setText(QStringLiteral("Pluie"));
    QTest::keyClick(shown.searchField(), Qt::Key_Return);
    ASSERT_TRUE(testing::runEventsUntil([&] { return shown.freeResults().size() == 20; }));
    settle();
    // The French word is turned into English before it is sent, and the search is asked exactly
    // once.
    EXPECT_EQ(openverse.queries(), std::vector<std::string>{"rain"});
    // All 20 results are kept in freeResults(), but only the first 12 get a row.
    ASSERT_EQ(shown.freeRows().size(), 12u);
    EXPECT_EQ(shown.freeRows()[0]->accessibleName().toStdString(), "Sound 1");
    EXPECT_EQ(AudioPanel::credits(shown.freeResults()[0]).toStdString(), "Author 1 · CC BY 4.0");
    // Neither author nor licence is set, so the credits must be empty, with no stray separator.
    ElementItem bare;
    bare.title = "Bare";
    EXPECT_TRUE(AudioPanel::credits(bare).isEmpty());
    // An empty query is asked too, and the last search to end wins.
    openverse.setSounds(3);
    shown.searchField()->clear();
    QTest::keyClick(shown.searchField(), Qt::Key_Return);
    ASSERT_TRUE(testing::runEventsUntil([&] { return shown.freeResults().size() == 3; }));
    settle();
    EXPECT_EQ(shown.freeRows().size(), 3u);

    const std::string mp3 = testing::fileBytes(testing::MediaFixtures::get("tone.mp3"));
    openverse.serve("tone.mp3", {200, mp3, "audio/mpeg"});
    // The same sound with neither an extension nor an audio type: it must be accepted, and saved
    // as mp3.
    openverse.serve("plain", {200, mp3, "application/octet-stream"});
    // The reverse case: status 200 and a name ending in .mp3, but a web page inside, so the name
    // is not enough to be accepted.
    openverse.serve("page.mp3", {200, "<html><body>Not a sound</body></html>", "text/html"});
    openverse.serve("gone.mp3", {404, "missing", "text/plain"});
    struct Row {
        std::string url;
        std::optional<std::string> extension;  // none: nothing added
    };
    const Row rows[] = {
        {openverse.fileURL("tone.mp3"), "mp3"},
        {openverse.fileURL("plain"), "mp3"},
        {openverse.fileURL("gone.mp3"), std::nullopt},
        {"file://" + testing::MediaFixtures::get("tone.mp3").string(), std::nullopt},
        {openverse.fileURL("page.mp3"), std::nullopt},
        {openverse.fileURL("tone.mp3") + "?x=a.b.c/longextension", "mp3"},
    };
    editor().setPlayhead(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        // Counted anew for each row, because the accepted rows before it have already added
        // sounds, clips and requests.
        const std::size_t assets = app->getLibrary().assets().size();
        const std::size_t clips = audioClips().size();
        const int asked = openverse.fileRequests();
        ElementItem item;
        // Each row uses the same id, and the accepted ones still add a new asset and clip each
        // time.
        item.id = "ova:x";
        item.title = "Rain on glass";
        item.fullURL = row.url;
        item.author = "Ana";
        item.license = "CC BY 4.0";
        item.page = "https://example.org/rain";
        shown.addFreeSound(item);
        if (row.extension) {
            ASSERT_TRUE(testing::runEventsUntil([&] { return audioClips().size() == clips + 1; }));
            const Asset added = app->getLibrary().assets().front();
            EXPECT_TRUE(added.fileName.ends_with("." + *row.extension)) << added.fileName;
            EXPECT_EQ(added.name, "Rain on glass");
            EXPECT_EQ(added.origin, AssetOrigin::stock("Openverse", "Ana", "CC BY 4.0", "https://example.org/rain"));
            EXPECT_DOUBLE_EQ(audioClips().back().start, 1);
        } else {
            // Refused before asking, or asked and then thrown away with its file.
            const bool asks = row.url.starts_with("http");
            ASSERT_TRUE(testing::runEventsUntil([&] {
                testing::drainBackgroundWork();
                return (!asks || openverse.fileRequests() > asked) && downloadsLeft().empty();
            }));
            // Nothing signals that a sound was not added, so events and background work get
            // several more turns for a wrong late addition to show up.
            for (int i = 0; i < 5; ++i) settle();
            testing::drainBackgroundWork();
            settle();
            EXPECT_EQ(app->getLibrary().assets().size(), assets);
            EXPECT_EQ(audioClips().size(), clips);
        }
        // Holds for accepted sounds as well: the temporary download must be gone once the sound is
        // in the library.
        EXPECT_TRUE(downloadsLeft().empty());
        EXPECT_FALSE(app->getToast());
    }
    // The extension keeps its case. "tar-gz" is not taken as one, and in the last address the dot
    // belongs to a folder, so both fall back to mp3.
    EXPECT_EQ(FreeSoundDownload::extensionOf("https://a.org/x/sound.WAV"), "WAV");
    EXPECT_EQ(FreeSoundDownload::extensionOf("https://a.org/x/sound.tar-gz"), "mp3");
    EXPECT_EQ(FreeSoundDownload::extensionOf("https://a.org/x.y/sound"), "mp3");
}

TEST_F(AudioPanelTest, ImportedSoundsLandAtThePlayheadEachOnAFreeTrackAndAreListed) {
    openMontage();
    AudioPanel& shown = panel();
    editor().setPlayhead(2);
    // A single answer with three files stands for one dialog in which several files were picked.
    // The first lasts 75 s to give a length above a minute.
    desktop.panelAnswers.push_back(
        {silence("one.wav", 75), silence("two.wav", 1), silence("three.wav", 1)});
    shown.importButton()->click();
    ASSERT_TRUE(testing::runEventsUntil([&] { return audioClips().size() == 3; }));
    settle();
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].multiple);
    const std::vector<const Track*> tracks = audioTracks();
    ASSERT_EQ(tracks.size(), 3u);
    for (const Track* track : tracks) {
        ASSERT_EQ(track->clips.size(), 1u);
        EXPECT_DOUBLE_EQ(track->clips[0].start, 2);
    }
    ASSERT_EQ(shown.soundRows().size(), 3u);
    // Newest first: the library inserts in front.
    std::vector<std::string> names, details;
    for (QWidget* row : shown.soundRows()) {
        names.push_back(row->accessibleName().toStdString());
        // The second label of a row holds the length; the first is skipped.
        details.push_back(row->findChildren<QLabel*>()[1]->text().toStdString());
    }
    // Looked up by name, so the check does not depend on the order in which the three imports
    // ended.
    const auto longest = std::find(names.begin(), names.end(), "one");
    ASSERT_NE(longest, names.end());
    // 75 s is one minute and 15 seconds.
    EXPECT_EQ(details[std::size_t(longest - names.begin())], "1:15");

    // Pictures are not listed; only AI-made sounds wear the sparkles.
    for (const auto& [origin, ai] : std::vector<std::pair<AssetOrigin, bool>>{
             {AssetOrigin::imported(), false},
             {AssetOrigin::recording(), false},
             {AssetOrigin::stock("Openverse"), false},
             {AssetOrigin::edited("trim"), false},
             {AssetOrigin::edited("ai:clean"), true},
             {AssetOrigin::generated("ACE", "calm"), true},
             {AssetOrigin::voice("Aria", "hi"), true}})
        EXPECT_EQ(AudioPanel::isAIMade(origin), ai) << origin.getLabel();
    Asset picture;
    picture.kind = AssetKind::image;
    Asset sound;
    sound.kind = AssetKind::audio;
    // Two pictures around one sound: only the sound may remain.
    EXPECT_EQ(AudioPanel::librarySounds({picture, sound, picture}).size(), 1u);

    // "Add" on a row places it at once.
    editor().setPlayhead(5);
    shown.soundRows().front()->findChild<QAbstractButton*>()->click();
    settle();
    EXPECT_EQ(audioClips().size(), 4u);
    EXPECT_EQ(editor().getUndoName(), "Add sound");
}

TEST_F(AudioPanelTest, AJobEndingAfterTheEditorClosedPlacesNothingAndKeepsTheSound) {
    useKey();
    openMontage();
    AudioPanel& shown = panel();
    returnSound();
    fal.setStatusNames({"IN_PROGRESS"});
    shown.effectField()->setText(QStringLiteral("bubble pop"));
    shown.effectButton()->click();
    // The job must have reached the service before the editor closes; otherwise the test would not
    // cover a job that outlives it.
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.submissions().size() == 1; }));
    // Read while the editor is still open, since the project is looked up by this id after
    // closing.
    const Uuid projectID = editor().getProject().id;
    const std::size_t assets = app->getLibrary().assets().size();
    // From here on the panel reference is no longer used, as the editor it was shown in is closed.
    app->closeEditor();
    settle();
    fal.setStatusNames({"COMPLETED"});
    runUntil([&] { return app->getLibrary().assets().size() == assets + 1; });
    // Lets work left after the sound's arrival finish, so that a late toast or a late save would
    // be seen by the checks below.
    testing::drainBackgroundWork();
    EXPECT_FALSE(app->getToast());
    const std::optional<Project> saved = readSaved(projectID);
    ASSERT_TRUE(saved);
    // The project is read back from its saved form. No audio track at all means the sound went to
    // the library only.
    for (const Track& track : saved->timeline.tracks) EXPECT_NE(track.kind, TrackKind::audio);
}

}  // namespace
}  // namespace pelmora
