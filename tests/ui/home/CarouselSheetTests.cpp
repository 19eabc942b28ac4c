// The carousel sheet on a real application model: remembered settings, the form's rules, the
// writer notes, sizes, the slide editor, writing over a loopback page and the loopback Messages
// service, making the project, importing pictures, and the previews on a manual clock.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "cloud/ClaudeClient.h"
#include "cloud/MessagesTestServer.h"
#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/PictureFixtures.h"
#include "support/ui/UiTest.h"
#include "ui/kit/Theme.h"
#include "ui/home/CarouselSheet.h"
#include "ui/home/CarouselSheetModel.h"
#include "ui/home/CarouselSheetViews.h"
#include "ui/home/CarouselSlideEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/GrowingTextField.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Stepper.h"
#include "ui/shell/SheetHost.h"

namespace pelmora {
namespace {

using nlohmann::json;
using Model = CarouselSheetModel;

// Drives the carousel sheet and its model through a real application model, with no outside
// service. The helpers build a request, a script and a provider answer; a request without a script
// opens the form, and one with a script opens the slide editor. The fixture fixes what the sheet
// finds around it (keyring, model cache, remembered settings) before the application model exists.
// Tests act through widgets or directly on the model, let events settle, and then read both sides.
// The writing fixture adds a loopback provider on top, so the whole path from subject to script
// runs for real.
CarouselRequest carouselRequestOf(std::string subject = {},
                                  std::optional<CarouselScript> script = std::nullopt) {
    return CarouselRequest{Uuid::random(), std::move(subject), std::move(script)};
}

// Titles are numbered from 1, so scriptOf(3) gives "Slide 1" to "Slide 3", each with its own
// random id and the same body.
CarouselScript scriptOf(int slides) {
    CarouselScript script;
    for (int i = 0; i < slides; ++i)
        script.slides.push_back({Uuid::random(), "Slide " + std::to_string(i + 1), "Body"});
    return script;
}

// A finished Messages reply whose script has a hook, four points and a call to action. The sheet
// turns that into 1 + 4 + 1 = 6 slides, the number the linked page test expects.
json carouselAnswer() {
    json points = json::array();
    for (int i = 1; i <= 4; ++i)
        points.push_back({{"title", "point " + std::to_string(i)}, {"text", "text"}});
    const json answer = {{"hook", "the hook"}, {"promise", "the promise"}, {"points", points},
                         {"call_to_action", "follow for more"}, {"caption", "a caption"},
                         {"hashtags", json::array({"one"})}};
    // The script travels as a string inside the reply's text block, so it is JSON within JSON: the
    // reader parses the reply first and then the text.
    return {{"content", json::array({{{"type", "text"}, {"text", answer.dump()}}})},
            {"stop_reason", "end_turn"}};
}

class CarouselSheetTest : public testing::UiTest {
protected:
    // Other test programs store a key in the shared keyring while they hold its lock, and the
    // settings read the key once, when the fixture makes them: held from before then, the sheet
    // sees only this test's key.
    void SetUp() override {
        if (testing::hasTestKeyring()) lock_.emplace();
        UiTest::SetUp();
    }
    void TearDown() override {
        // The key is cleared while the settings still exist and the lock is still held: lock_ is a
        // member, so it is released only when the fixture is destroyed, after TearDown.
        settings->setAnthropicKey("");
        UiTest::TearDown();
    }
    // Empty on a computer without a test keyring, where there is nothing to lock.
    std::optional<testing::KeyringLock> lock_;
    // No on-device writing model on this computer, and none downloaded: an empty hub cache,
    // offline.
    testing::ScratchFolder emptyCache_;
    // Must stay below emptyCache_, whose path it reads while being built. As members, both
    // variables are set before SetUp makes the application model, so nothing there sees the
    // computer's own cache.
    testing::ScopedEnvironment cache_{"HF_HUB_CACHE", emptyCache_.path().string()};
    testing::ScopedEnvironment offline_{"HF_HUB_OFFLINE", "1"};
    // Shows the sheet at the size it chose for itself, so the tests that measure widgets see the
    // layout as it is in use. The default request has no subject and no script.
    CarouselSheet& openSheet(CarouselRequest request = carouselRequestOf()) {
        CarouselSheet& sheet = make<CarouselSheet>(*app, request);
        show(sheet, sheet.size());
        return sheet;
    }
    // Waits for the previews of the current state to land.
    void waitForPreviews(CarouselSheet& sheet, std::size_t images) {
        // Compares only the number of pictures. It returns at once when that number is already
        // there, so it can't tell that a change which keeps the slide count has been rendered. A
        // timeout ends this helper, not the test that called it.
        ASSERT_TRUE(testing::runEventsUntil(
            [&] { return sheet.model().images().size() == images; }));
        settle();
    }
    void typeSubject(CarouselSheet& sheet, const QString& text) {
        sheet.subjectField()->setFocus();
        // Selecting everything first makes the typed keys replace the old subject instead of
        // adding to it, and sends the change through the same path as a user's typing.
        sheet.subjectField()->selectAll();
        QTest::keyClicks(sheet.subjectField(), text);
        settle();
    }
};

TEST_F(CarouselSheetTest, RememberedSettingsReadUnknownValuesAsDefaultsWithoutRewriting) {
    {
        // With nothing remembered, each setting has its default. The block ends this model before
        // other values are stored.
        const Model model(*app, carouselRequestOf());
        EXPECT_EQ(model.engine(), CarouselWriter::Engine::mac);
        EXPECT_EQ(model.look(), CarouselLook::bold);
        EXPECT_EQ(model.shape(), CarouselShape::portrait);
        EXPECT_EQ(model.voice(), CarouselWriter::Voice::casual);
    }
    defaults.setText(Model::lookKey, "Bold");
    defaults.setText(Model::shapeKey, "tall");
    // No engine has this name, so it reads as mac below, while "tall" and "professional" are known
    // values and are taken.
    defaults.setText(Model::engineKey, "siri");
    defaults.setText(Model::voiceKey, "professional");
    // The model hands out shared_from_this, as the closing test uses, and that needs a shared_ptr
    // owner. The models on the stack in these tests are only read, or ignore what is written to
    // them.
    auto model = std::make_shared<Model>(*app, carouselRequestOf());
    EXPECT_EQ(model->look(), CarouselLook::bold);
    EXPECT_EQ(model->shape(), CarouselShape::tall);
    EXPECT_EQ(model->engine(), CarouselWriter::Engine::mac);
    EXPECT_EQ(model->voice(), CarouselWriter::Voice::professional);
    // Reading must leave the stored text alone: the engine reads as mac, yet "siri" is still what
    // is stored. Only an explicit choice, such as the look set next, writes.
    EXPECT_EQ(defaults.text(Model::lookKey), std::optional<std::string>("Bold"));
    EXPECT_EQ(defaults.text(Model::engineKey), std::optional<std::string>("siri"));
    model->setLookRaw("notes");
    EXPECT_EQ(defaults.text(Model::lookKey), std::optional<std::string>("notes"));
    // Remembered for the next sheet.
    EXPECT_EQ(Model(*app, carouselRequestOf()).look(), CarouselLook::notes);
}

TEST_F(CarouselSheetTest, TheCountFollowsTheSubjectUntilTheStepperMovesAndOwnTextReshapesTheForm) {
    CarouselSheet& sheet = openSheet();
    typeSubject(sheet, "5 mistakes that ruin your video edits");
    // The 5 in the subject counts the points; the hook and the call to action make it 7.
    EXPECT_EQ(sheet.model().count(), 7);
    EXPECT_EQ(sheet.countStepper()->label(), "7 slides");
    EXPECT_EQ(sheet.countStepper()->toolTip(),
              "How many slides to write: a hook, the points, a call to action");
    // Moving the stepper marks the count as the user's own choice. From then on the subject no
    // longer changes it.
    sheet.countStepper()->step(+1);
    settle();
    EXPECT_EQ(sheet.model().count(), 8);
    EXPECT_TRUE(sheet.model().countChosen());
    typeSubject(sheet, "3 habits of calm editors");
    // By the same sum "3 habits" would give 5, but the chosen 8 stays.
    EXPECT_EQ(sheet.model().count(), 8);

    // The form's state before the switch of engine, so that the height of 150, the new title and
    // the hidden row further down are seen to come from the switch.
    EXPECT_EQ(sheet.subjectBox()->height(), 96);
    EXPECT_EQ(sheet.subjectTitle()->titleLabel()->text(), "What is it about?");
    EXPECT_TRUE(sheet.countRow()->isVisible());
    SegmentedControl* engines = sheet.engineControl();
    EXPECT_EQ(engines->item(0).title, "On this computer");
    // The third segment is the user's own text. Clicking it, rather than setting the model, also
    // checks that the control's order matches the engines.
    testing::click(engines, engines->segmentRect(2).center());
    settle();
    EXPECT_EQ(sheet.model().engine(), CarouselWriter::Engine::own);
    EXPECT_EQ(defaults.text(Model::engineKey), std::optional<std::string>("own"));
    // Own text brings its own number of slides, so there is no count to choose.
    EXPECT_FALSE(sheet.countRow()->isVisible());
    EXPECT_EQ(sheet.subjectBox()->height(), 150);
    EXPECT_EQ(sheet.subjectTitle()->titleLabel()->text(), "Your slides");
    EXPECT_EQ(sheet.guideFirstStep()->text(), "Type your slides, or paste them.");
    EXPECT_EQ(sheet.writerNoteLabel()->text(), "Nothing is rewritten: your lines, laid out.");
    EXPECT_EQ(sheet.writeButton()->text(), "Lay out my text");
}

TEST_F(CarouselSheetTest, TheWriterNotesAndTheSwitchToClaude) {
    // No on-device writer here and no Claude: the reason in amber, the button disabled.
    {
        CarouselSheet& sheet = openSheet(carouselRequestOf("A subject"));
        EXPECT_EQ(sheet.model().engine(), CarouselWriter::Engine::mac);
        // The reason is asked of the writer instead of being spelled out here, so the test follows
        // whatever that check reports.
        const std::string reason = CarouselWriter::checkOnDeviceModel().reason;
        EXPECT_EQ(sheet.writerNoteLabel()->text().toStdString(), reason);
        // Amber marks a note that explains why writing is off; the plain information further down
        // is in the secondary text colour.
        EXPECT_EQ(sheet.writerNoteLabel()->palette().color(QPalette::WindowText), Theme::amber());
        EXPECT_FALSE(sheet.writeButton()->isEnabled());
        sheet.model().setEngineRaw("claude");
        settle();
        EXPECT_EQ(sheet.writerNoteLabel()->text().toStdString(),
                  "To write with Claude, " + account->claudeAccessHint() + ".");
        EXPECT_FALSE(sheet.writeButton()->isEnabled());
        // Back to mac before closing, so that the next sheet's opening on Claude comes from the
        // key and not from the choice made a moment ago.
        sheet.model().setEngineRaw("mac");
        sheet.model().close();
    }
    // Claude configured: the sheet opens on Claude, and keeps it.
    settings->setAnthropicKey("sk-carousel");
    CarouselSheet& sheet = openSheet(carouselRequestOf("A subject"));
    EXPECT_EQ(sheet.model().engine(), CarouselWriter::Engine::claude);
    // The switch made on opening is stored like a choice of the user, which is why the model made
    // at the end of the test also starts on Claude.
    EXPECT_EQ(defaults.text(Model::engineKey), std::optional<std::string>("claude"));
    EXPECT_EQ(sheet.writerNoteLabel()->text(), "Sharper, and closer to a long page. Uses credits.");
    EXPECT_EQ(sheet.writerNoteLabel()->palette().color(QPalette::WindowText), Theme::textSecondary());
    EXPECT_TRUE(sheet.writeButton()->isEnabled());
    EXPECT_EQ(Model(*app, carouselRequestOf()).engine(), CarouselWriter::Engine::claude);
}

TEST_F(CarouselSheetTest, SizesOfThePreviewTilesAndStripAndTheSummary) {
    struct Case {
        CarouselShape shape;
        QSizeF preview;
        QSizeF tile;
        double strip;
    };
    // The shapes are 1080 wide and 1350, 1920 or 1080 high. Each preview fits a box of 340 × 404:
    // portrait is 404 × 0.8 = 323.2 wide, tall is 404 × 0.5625 = 227.25, and the square is held by
    // the width instead. Tiles do the same in 58 × 62, for example 62 × 0.8 = 49.6.
    const Case cases[] = {
        {CarouselShape::portrait, {323.2, 404}, {49.6, 62}, 89.6},
        {CarouselShape::tall, {227.25, 404}, {34.875, 62}, 63},
        {CarouselShape::square, {340, 340}, {58, 58}, 112},
    };
    for (const Case& c : cases) {
        const QSizeF preview = Model::previewSize(c.shape);
        EXPECT_NEAR(preview.width(), c.preview.width(), 1e-9);
        EXPECT_NEAR(preview.height(), c.preview.height(), 1e-9);
        const QSizeF tile = LookTile::boxSize(1080.0 / Model::pageHeight(c.shape));
        EXPECT_NEAR(tile.width(), c.tile.width(), 1e-9);
        EXPECT_NEAR(tile.height(), c.tile.height(), 1e-9);
        // 120960 is 112 × 1080, so this is the width of a strip picture 112 high: 112 × 1080 /
        // 1920 = 63 for the tall shape, which is also the width the real thumbnails show below.
        EXPECT_NEAR(120960.0 / Model::pageHeight(c.shape), c.strip, 1e-9);
    }
    CarouselSheet& sheet = openSheet(carouselRequestOf("", scriptOf(6)));
    testing::click(sheet.shapeControl(), sheet.shapeControl()->segmentRect(1).center());
    settle();
    EXPECT_EQ(sheet.summaryLabel()->text(), "6 slides · TikTok 9:16 · 1080 × 1920");
    // Widgets have whole pixels, so the exact 227.25 becomes 227.
    EXPECT_EQ(sheet.previewBox()->size(), QSize(227, 404));
    EXPECT_EQ(sheet.previewBox()->cornerRadius(), 10);
    ASSERT_EQ(sheet.thumbs().size(), 6u);
    EXPECT_EQ(sheet.thumbs()[0]->width(), 63);
    EXPECT_EQ(sheet.thumbs()[0]->height(), 112);
    // The request's script opens in the editor, the count at its length.
    EXPECT_TRUE(sheet.slideEditor()->isVisible());
    EXPECT_FALSE(sheet.guide()->isVisible());
    // There is no subject to count from, so the six can only come from the script.
    EXPECT_EQ(sheet.model().count(), 6);
}

TEST_F(CarouselSheetTest, TheSlideEditorAddsRemovesAndCleansHashtags) {
    auto model = std::make_shared<Model>(*app, carouselRequestOf("", scriptOf(3)));
    // The model is used without a sheet here, so the test itself makes the appear and disappear
    // calls that frame its time on screen.
    model->appear();
    EXPECT_EQ(Model::roleLabel(0, 3), "Hook");
    EXPECT_EQ(Model::roleLabel(1, 3), "Point 1");
    EXPECT_EQ(Model::roleLabel(2, 3), "Call to action");
    // A single slide is both first and last; the hook wins.
    EXPECT_EQ(Model::roleLabel(0, 1), "Hook");
    struct Step {
        const char* what;
        int select;
        bool add;
        int selectedAfter;
        std::size_t slidesAfter;
    };
    // The rows run on one model, each starting where the last one ended, so their order matters.
    // From three slides, adding at the hook inserts at 1 and selects it. Adding at the call to
    // action, now at 3, inserts before it, so the new point takes 3 and the call to action moves
    // to 4. Removing the last slide selects the one before it, removing another keeps the index,
    // and at two slides a removal does nothing.
    const Step steps[] = {
        {"add after the hook", 0, true, 1, 4},
        {"add before the call to action", 3, true, 3, 5},
        {"remove the last", 4, false, 3, 4},
        {"remove a point", 1, false, 1, 3},
        {"remove down to two", 0, false, 0, 2},
        {"two is the fewest", 0, false, 0, 2},
    };
    for (const Step& step : steps) {
        model->select(step.select);
        if (step.add)
            model->addSlide();
        else
            model->removeSlide();
        EXPECT_EQ(model->selected(), step.selectedAfter) << step.what;
        EXPECT_EQ(model->script()->slides.size(), step.slidesAfter) << step.what;
    }
    EXPECT_FALSE(model->canRemoveSlide());
    model->select(0);
    model->addSlide();
    // The new slide goes in after the selected hook with a placeholder title, and the count
    // follows the script to 3.
    EXPECT_EQ(model->script()->slides[1].title, "New point");
    EXPECT_EQ(model->count(), 3);
    while (model->canAddSlide()) model->addSlide();
    // The two limits differ: a script can be edited up to 12 slides, while the count to write
    // stops at 10.
    EXPECT_EQ(model->script()->slides.size(), 12u);
    EXPECT_EQ(model->count(), 10);

    // Commas and spaces both separate tags. The leading # and the capitals go, "edit" is a repeat
    // of "#Edit" and is dropped, the underscore stays and the hyphen is taken out, so "#b-roll"
    // becomes "broll".
    model->setHashtagText("#Edit, edit #Video_Tips  #b-roll");
    EXPECT_EQ(model->script()->hashtags, (std::vector<std::string>{"edit", "video_tips", "broll"}));
    // The field's text is built from the cleaned list, with a # before each tag and one space
    // between, not from what was typed.
    EXPECT_EQ(model->hashtagText(), "#edit #video_tips #broll");
    model->setHashtagText("");
    EXPECT_TRUE(model->script()->hashtags.empty());
    model->select(0);
    // Writes to the selected slide, hence the select(0) just before.
    model->setSlideField(Model::SlideField::title, "A new hook");
    EXPECT_EQ(model->script()->slides[0].title, "A new hook");
    model->disappear();

    // Without a script the editor's writes are ignored.
    Model empty(*app, carouselRequestOf());
    empty.setCaption("x");
    empty.setHashtagText("#x");
    empty.addSlide();
    EXPECT_FALSE(empty.script());
}

TEST_F(CarouselSheetTest, OwnTextNeedsTwoSlides) {
    CarouselSheet& sheet = openSheet();
    sheet.model().setEngineRaw("own");
    // One line makes one slide, one short of the fewest a carousel can have, so laying it out
    // reports an error and leaves no script.
    typeSubject(sheet, "Just one line");
    testing::click(sheet.writeButton(), sheet.writeButton()->rect().center());
    settle();
    EXPECT_EQ(sheet.model().error(), std::optional<std::string>(Model::tooFewOwnSlides));
    EXPECT_TRUE(sheet.errorLabel()->isVisible());
    EXPECT_FALSE(sheet.model().script());

    // A blank line separates the slides and the first line of each block is its title, so this
    // text gives two slides, exactly the fewest allowed.
    sheet.model().setSubject("First title\nIts words\n\nSecond title\nMore words");
    sheet.model().write();
    settle();
    ASSERT_TRUE(sheet.model().script());
    EXPECT_EQ(sheet.model().script()->slides.size(), 2u);
    EXPECT_EQ(sheet.model().selected(), 0);
    // A layout that succeeds also clears the error left by the attempt before it.
    EXPECT_FALSE(sheet.model().error());
    EXPECT_TRUE(sheet.summaryLabel()->text().startsWith("2 slides"));
    EXPECT_EQ(sheet.againButton()->text(), "Lay out again");
}

// Adds what writing with Claude needs: a chosen model, a key, and a loopback server in place of
// the Messages service.
class CarouselWritingTest : public CarouselSheetTest {
protected:
    void SetUp() override {
        // The base comes first because it creates the settings written on the next lines, and
        // takes the keyring lock before the key is stored.
        CarouselSheetTest::SetUp();
        settings->setAgentModel("claude-haiku-5");
        settings->setAnthropicKey("sk-carousel");
    }
    testing::Provider provider;
    // Declared after provider because it needs the server's address. Both are members, so the
    // address is in the environment before SetUp makes the application model.
    testing::ScopedEnvironment anthropic_{Endpoints::anthropicVariable, provider.url()};
};

TEST_F(CarouselWritingTest, ALinkedPageWithoutTitleIsWrittenUnderItsHostName) {
    // Has no title element, which is what makes the sheet fall back to the host name. It outlives
    // the page server below, whose handler holds it by reference.
    const std::string body =
        "<html><body><article><p>Editing starts with sorting the footage into good and bad "
        "takes, then cutting the slow parts until every second earns its place.</p></article>"
        "</body></html>";
    testing::RawHttpServer page([&](const testing::RawHttpServer::Request&) {
        return testing::RawHttpServer::reply(200, body, "text/html; charset=utf-8");
    });
    // The answer is in place before write() is called, so the provider has it ready when the
    // request arrives.
    provider.answer(200, carouselAnswer().dump());
    CarouselSheet& sheet = openSheet(carouselRequestOf(page.url() + "/edits"));
    // Checked first and fatally: with another engine no request would reach the provider, and the
    // wait below would only run out.
    ASSERT_EQ(sheet.model().engine(), CarouselWriter::Engine::claude);
    sheet.model().write();
    // Read before any event is handled, so write() must set the status itself and not leave it to
    // the background work.
    EXPECT_EQ(sheet.model().status(), std::optional<std::string>(Model::readingPage));
    settle();
    EXPECT_TRUE(sheet.statusLabel()->isVisible());
    EXPECT_FALSE(sheet.writeButton()->isEnabled());
    // Waits for a script or an error, so a failed write ends the wait at once and the next line
    // prints its message instead of a bare timeout.
    ASSERT_TRUE(testing::runEventsUntil([&] { return sheet.model().script().has_value() || sheet.model().error(); }));
    ASSERT_FALSE(sheet.model().error()) << *sheet.model().error();
    EXPECT_FALSE(sheet.model().status());
    EXPECT_EQ(sheet.model().script()->slides.size(), 6u);
    // Only the writing goes to the provider; the page was fetched from its own server and is not
    // counted here.
    ASSERT_EQ(provider.count(), 1u);
    // The host name stands in for the missing title in the text sent to the provider, next to the
    // words of the article.
    EXPECT_NE(provider.last().body.find("127.0.0.1"), std::string::npos);
    EXPECT_NE(provider.last().body.find("sorting the footage"), std::string::npos);
}

TEST_F(CarouselWritingTest, ClosingWhileWritingShowsNoErrorAndDropsTheScript) {
    provider.answer(200, carouselAnswer().dump());
    CarouselSheet& sheet = openSheet(carouselRequestOf("Five ways to cut faster"));
    // Held by the test, so the model can still be examined after it is closed.
    std::shared_ptr<Model> model = sheet.model().shared_from_this();
    model->write();
    EXPECT_EQ(model->status(), std::optional<std::string>(Model::claudeWriting));
    model->close();
    EXPECT_FALSE(model->status());
    // Order matters: the background work has to finish first, then settling delivers whatever it
    // posted to the main thread. Only after both do the checks below show that a late answer was
    // dropped, and not merely that it had not arrived yet.
    testing::drainBackgroundWork();
    settle();
    EXPECT_FALSE(model->error());
    EXPECT_FALSE(model->script());
}

TEST_F(CarouselSheetTest, MakingOpensTheProjectAndKeepsTheHandle) {
    // Set before the sheet opens, because the sheet fills its handle field from the brand.
    app->getBrand().setHandle("@before");
    app->setCarouselRequest(carouselRequestOf("", scriptOf(6)));
    settle();
    // The window presents the sheet.
    mainWindow();
    settle();
    QDialog* dialog = mainWindow().rootView()->sheets()->carouselSheet();
    ASSERT_TRUE(dialog);
    // The host gives out only the dialog, so the sheet is looked up inside it.
    auto* sheet = dialog->findChild<CarouselSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->handleField()->text(), "@before");
    // The spaces around the handle are trimmed on the way to the brand, which ends up with
    // "@after".
    sheet->model().setHandle("  @after ");
    sheet->model().setCaption("Read this");
    testing::click(sheet->makeButton(), sheet->makeButton()->rect().center());
    settle();
    ASSERT_TRUE(app->getEditor());
    // From here on only the application model is read: making the project closes the dialog, and
    // the sheet inside it goes too. The project has one design for each slide.
    const Project& project = app->getEditor()->getProject();
    EXPECT_EQ(project.designs.size(), 6u);
    ASSERT_TRUE(project.social);
    EXPECT_EQ(project.social->caption, "Read this");
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "6 slides. Change anything, then export.");
    EXPECT_EQ(app->getBrand().getKit().handle, std::optional<std::string>("@after"));
    // Both must go: the request that asked for the sheet and the dialog that showed it.
    EXPECT_FALSE(app->getCarouselRequest());
    EXPECT_FALSE(mainWindow().rootView()->sheets()->carouselSheet());

    // An unchanged handle is not written; an emptied one goes.
    auto again = std::make_shared<Model>(*app, carouselRequestOf("", scriptOf(2)));
    again->appear();
    again->setHandle("");
    again->make();
    // An emptied handle leaves no value at all, rather than an empty text.
    EXPECT_FALSE(app->getBrand().getKit().handle);
    again->disappear();
}

TEST_F(CarouselSheetTest, PicturesComeInOffTheMainThreadAndOnlyPicturesAreKept) {
    CarouselSheet& sheet = openSheet();
    // The row for pictures belongs to the photo look, so that look is chosen before the row is
    // checked.
    sheet.model().setLookRaw("photo");
    settle();
    EXPECT_TRUE(sheet.picturesRow()->isVisible());
    EXPECT_EQ(sheet.picturesButton()->text(), "Add pictures");
    const auto red = testing::writePng(scratch / "in" / "a.png", 64, 80, false);
    const auto blue = testing::writeJpeg(scratch / "in" / "b.jpg", 80, 64, 1);
    const auto& sound = testing::MediaFixtures::get("tone.wav");
    desktop.panelAnswers.push_back(std::vector<std::filesystem::path>{red, sound, blue});
    sheet.pickPictures();
    // The import runs off the main thread, so the pictures arrive only after events have run.
    ASSERT_TRUE(testing::runEventsUntil([&] { return sheet.model().photos().size() == 2; }));
    settle();
    EXPECT_FALSE(sheet.model().error());
    EXPECT_EQ(sheet.picturesButton()->text(), "2 pictures");
    EXPECT_TRUE(desktop.panels.back().multiple);

    // A choice without a single picture is an error, unlike the mixed choice above, and it leaves
    // the two pictures already there untouched.
    desktop.panelAnswers.push_back(std::vector<std::filesystem::path>{sound});
    sheet.pickPictures();
    ASSERT_TRUE(testing::runEventsUntil([&] { return sheet.model().error().has_value(); }));
    EXPECT_EQ(sheet.model().error(), std::optional<std::string>(Model::noPictures));
    EXPECT_EQ(sheet.model().photos().size(), 2u);
    testing::click(sheet.clearPicturesButton(), sheet.clearPicturesButton()->rect().center());
    settle();
    EXPECT_TRUE(sheet.model().photos().empty());
}

TEST_F(CarouselSheetTest, PreviewsComeAtOnceThenAfterThePauseAndOnlyTheNewestLands) {
    // Stored before the sheet opens, so the first render already uses the square shape.
    defaults.setText(Model::shapeKey, "square");
    CarouselSheet& sheet = openSheet(carouselRequestOf("", scriptOf(3)));
    // The first render starts at once, without the clock moving.
    waitForPreviews(sheet, 3);
    EXPECT_EQ(sheet.model().lookImages().size(), 4u);
    EXPECT_EQ(sheet.model().images()[0].height(), 808);
    EXPECT_EQ(sheet.model().lookImages().at(CarouselLook::notes).height(), 260);
    EXPECT_TRUE(sheet.previewBox()->hasPicture());
    EXPECT_TRUE(sheet.lookTiles()[0]->hasImage());

    // A change waits 140 ms; a second change meanwhile supersedes the first.
    sheet.model().select(2);
    // Removes the last of three slides, which leaves slide 1 selected; the title set further down
    // therefore lands on slide 1.
    sheet.model().removeSlide();
    EXPECT_EQ(sheet.model().script()->slides.size(), 2u);
    testing::drainBackgroundWork();
    settle();
    // The clock has not moved, so even with all background work finished the three old pictures
    // are still shown.
    EXPECT_EQ(sheet.model().images().size(), 3u);
    advance(0.1);
    // Starts the pause again, 0.1 s after the removal.
    sheet.model().setSlideField(Model::SlideField::title, "Newest");
    advance(0.1);
    testing::drainBackgroundWork();
    settle();
    // By now 0.2 s have passed since the removal, more than the pause, but only 0.1 s since the
    // title changed. Three pictures here show that the first change never rendered on its own.
    EXPECT_EQ(sheet.model().images().size(), 3u);
    // An index past the new pictures is held to the last.
    sheet.model().select(5);
    // Makes 0.15 s since the title changed, just past the 0.14 s pause. The selection made in
    // between did not start the pause again, or this would be too short.
    advance(0.05);
    waitForPreviews(sheet, 2);
    EXPECT_EQ(sheet.model().selected(), 1);
    EXPECT_EQ(sheet.model().makeLook().script.slides[1].title, "Newest");
}

// At the sheet's fixed 1010 × 690 the footer's main buttons get their whole height: the
// capsule inside its glow room, under the slide strip and inside the sheet, light above its title.
TEST_F(CarouselSheetTest, TheFooterButtonsAreWholeAtTheSheetsSize) {
    // No slides shows the form with its write button; seven slides show the editor with its make
    // button and a filled strip.
    for (const int slides : {0, 7}) {
        CarouselSheet& sheet = openSheet(slides ? carouselRequestOf("", scriptOf(slides))
                                                : carouselRequestOf("5 mistakes"));
        EXPECT_EQ(sheet.size(), QSize(1010, 690));
        const QImage picture = grab(sheet);
        // Both main buttons are PrimaryButton, whose capsuleRect is needed below; a button of
        // another class here would make this cast invalid.
        auto* button = static_cast<PrimaryButton*>(slides ? sheet.makeButton() : sheet.writeButton());
        ASSERT_TRUE(button->isVisible()) << slides;
        EXPECT_GE(button->height(), button->sizeHint().height()) << slides;
        // The capsule is given in the button's own coordinates and is moved into the sheet's, to
        // be compared with the sheet and the strip.
        const QRectF capsule = button->capsuleRect().translated(button->mapTo(&sheet, QPoint(0, 0)));
        // Asks for at least 10 pixels between the capsule and the sheet's lower edge.
        EXPECT_TRUE(QRectF(sheet.rect()).adjusted(0, 0, 0, -10).contains(capsule)) << slides;
        EXPECT_GE(capsule.height(), 28) << slides;
        const QRect strip(sheet.strip()->mapTo(&sheet, QPoint(0, 0)), sheet.strip()->size());
        EXPECT_LE(strip.bottom(), capsule.top()) << slides;
        // Above the title, inside the capsule's light fill (dimmed while the button is off, as
        // "Write the slides" is without a writer on this computer), far above the dark sheet.
        const QPointF probe(capsule.center().x(), capsule.top() + 4);
        // The picture is in device pixels, so the point is scaled by the pixel ratio before it is
        // read.
        EXPECT_GT(picture.pixelColor((probe * picture.devicePixelRatio()).toPoint()).lightness(),
                  button->isEnabled() ? 150 : 90)
            << slides;
    }
}

}  // namespace
}  // namespace pelmora
