/*
 * Drives the application model through its public calls and checks the state, the signals and the
 * files that result. The fixture supplies the model, its defaults, settings, account and a
 * hand-driven clock, so toast expiry, debounced saves and cache purges happen when a test advances
 * the time. Many tests follow one path: open an editor, rename its project so that a save is
 * pending, then close or switch and read the project file back. Others break the projects folder
 * first, to follow the same edit into a recovery copy or to see the editor stay open.
 */
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "platform/core/CachePurges.h"
#include "storage/JsonCoders.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "appmodel/AppModelFixture.h"
#include "platform/core/AtomicFile.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::AppModelTest;
using testing::countSignals;

// The rows stand in the order allCases() must give, so moving, adding or dropping a section fails
// here until the table follows. Each raw text is checked in both directions, since writing and
// parsing have to agree.
TEST(HomeSection, CasesWithTheirTextsInOrder) {
    struct Row {
        HomeSection section;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Row rows[] = {
        {HomeSection::home, "home", "Home", "house"},
        {HomeSection::projects, "projects", "Projects", "folder"},
        {HomeSection::templates, "templates", "Templates", "rectangle.3.group"},
        {HomeSection::media, "media", "Media", "photo.stack"},
        {HomeSection::brand, "brand", "Brand kit", "seal"},
        {HomeSection::factory, "factory", "Video Factory", "square.stack.3d.forward.dottedline"},
        {HomeSection::settings, "settings", "Settings", "gearshape"},
    };
    const auto all = allCases<HomeSection>();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], rows[i].section);
        EXPECT_EQ(getRawValue(rows[i].section), rows[i].raw);
        EXPECT_EQ(parseRawValue<HomeSection>(rows[i].raw), rows[i].section);
        EXPECT_EQ(getTitle(rows[i].section), rows[i].title);
        EXPECT_EQ(getSymbol(rows[i].section), rows[i].symbol);
    }
    // Parsing is exact: another case, a title in place of a raw text, an empty text and a trailing
    // space each give nullopt.
    for (const char* other : {"Home", "brand kit", "", "home "})
        EXPECT_EQ(parseRawValue<HomeSection>(other), std::nullopt) << other;
}

TEST_F(AppModelTest, ConstructionReadsTheStoresAndTheHomeModeAndWritesNothing) {
    // What earlier runs left: a saved project, a brand kit and a home mode.
    Project saved = makeProject("Earlier");
    // The stores are filled before start(), because the expectations below concern what a model
    // reads while it is being built.
    ASSERT_TRUE(app->getProjects().save(saved));
    app->getBrand().updateKit([](BrandKit& kit) { kit.name = "Studio"; });
    defaults.setText("homeMode", "scene3D");
    // Taken after the last deliberate write and before start(), so a change that construction
    // makes to the defaults file shows up in the comparison at the end.
    const std::string defaultsBefore = testing::readFile(defaultsFile());
    start();

    for (const char* folder : {"Media", "Projects", "Cache"})
        EXPECT_TRUE(fs::is_directory(root() / folder));
    ASSERT_EQ(app->getProjects().getSummaries().size(), 1u);
    EXPECT_EQ(app->getProjects().getSummaries()[0].id, saved.id);
    // Addresses are compared, not values: the model has to work on the caller's own settings and
    // account, not on copies of them.
    EXPECT_EQ(&app->getSettings(), &*settings);
    EXPECT_EQ(&app->getAccount(), &*account);
    EXPECT_EQ(app->getBrand().getKit().name, "Studio");
    EXPECT_EQ(app->getSection(), HomeSection::home);
    EXPECT_EQ(app->getHomeMode(), Workspace::scene3D);
    EXPECT_EQ(app->getEditor(), nullptr);
    EXPECT_EQ(app->getToast(), std::nullopt);
    EXPECT_FALSE(app->getShowsCreate());
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::forYou);
    EXPECT_EQ(app->getComposerRequest(), std::nullopt);
    EXPECT_EQ(app->getTranscriptRequest(), std::nullopt);
    EXPECT_EQ(app->getCarouselRequest(), std::nullopt);
    EXPECT_EQ(app->getGenerator().activeCount(), 0);
    EXPECT_EQ(app->getGenerator().overrideFalKey(), std::nullopt);
    EXPECT_EQ(testing::readFile(defaultsFile()), defaultsBefore);
}

TEST_F(AppModelTest, HomeModeReadsOnlyTheThreeRawTexts) {
    struct Row {
        // nullopt stands for a missing key, which is a different case from a stored empty text.
        std::optional<DefaultsValue> stored;
        Workspace expected;
    };
    // Only an exact text selects a mode. Another case, an empty text, a number, a boolean or a
    // missing key falls back to design, and the stored value stays as it was.
    const Row rows[] = {
        {DefaultsValue{std::string("design")}, Workspace::design},
        {DefaultsValue{std::string("montage")}, Workspace::montage},
        {DefaultsValue{std::string("scene3D")}, Workspace::scene3D},
        {DefaultsValue{std::string("Montage")}, Workspace::design},
        {DefaultsValue{std::string("")}, Workspace::design},
        {DefaultsValue{std::int64_t{1}}, Workspace::design},
        {DefaultsValue{true}, Workspace::design},
        {std::nullopt, Workspace::design},
    };
    for (const Row& row : rows) {
        if (row.stored) {
            defaults.set("homeMode", *row.stored);
        } else {
            defaults.remove("homeMode");
        }
        // The model is started again for each row, since the mode is read during construction.
        start();
        EXPECT_EQ(app->getHomeMode(), row.expected) << static_cast<int>(row.expected);
        EXPECT_EQ(defaults.value("homeMode"), row.stored);  // nothing written back
    }
}

TEST_F(AppModelTest, HomeModeIsWrittenOnEveryAssignmentAndNotifiesOnChange) {
    auto notified = countSignals(&*app, &AppModel::homeModeChanged);
    app->setHomeMode(Workspace::montage);
    EXPECT_EQ(*notified, 1);
    EXPECT_EQ(defaults.text("homeMode"), "montage");

    // Removing the key behind the model's back makes the next write visible: it can only return if
    // assigning an equal value writes again, while the signal count stays at 1.
    defaults.remove("homeMode");
    app->setHomeMode(Workspace::montage);  // the same value still rewrites the key
    EXPECT_EQ(*notified, 1);
    EXPECT_EQ(defaults.text("homeMode"), "montage");

    // A second UserDefaults over the same file sees only what has reached the disk, so this also
    // proves that the mode does not live in the first object's memory alone.
    UserDefaults nextLaunch(defaultsFile());
    AppModel relaunched(nextLaunch, &*settings, &*account, &clock);
    EXPECT_EQ(relaunched.getHomeMode(), Workspace::montage);
}

// Each setter runs twice with equal arguments, so a counter of 1 means the second call was silent.
// The editor is the exception: it counts 2 although it is null before and after both calls.
TEST_F(AppModelTest, MembersNotifyOnlyWhenTheValueChanges) {
    auto section = countSignals(&*app, &AppModel::sectionChanged);
    auto category = countSignals(&*app, &AppModel::createCategoryChanged);
    auto shows = countSignals(&*app, &AppModel::showsCreateChanged);
    auto composer = countSignals(&*app, &AppModel::composerRequestChanged);
    auto transcript = countSignals(&*app, &AppModel::transcriptRequestChanged);
    auto carousel = countSignals(&*app, &AppModel::carouselRequestChanged);
    auto editor = countSignals(&*app, &AppModel::editorChanged);

    // The requests are built once, outside the loop, because their ids are random. Built inside
    // it, they would differ on each pass and the counters would reach 2.
    const ComposerRequest request{Uuid::random(), PromptMode::video};
    const TranscriptRequest transcribe{Uuid::random(), TranscriptRequest::Source::timeline()};
    const CarouselRequest slides{Uuid::random(), "Coffee", std::nullopt};
    for (int i = 0; i < 2; ++i) {
        app->setSection(HomeSection::media);
        app->setComposerRequest(request);
        app->setTranscriptRequest(transcribe);
        app->setCarouselRequest(slides);
        // One call feeds two counters, as it sets the category and the visible flag together.
        app->showCreate(CreateCategory::print);
        app->setEditor(nullptr);  // the editor notifies every time
    }
    EXPECT_EQ(*section, 1);
    EXPECT_EQ(*composer, 1);
    EXPECT_EQ(*transcript, 1);
    EXPECT_EQ(*carousel, 1);
    EXPECT_EQ(*category, 1);
    EXPECT_EQ(*shows, 1);
    EXPECT_EQ(*editor, 2);
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::print);
    EXPECT_TRUE(app->getShowsCreate());

    // A new request for the same mode is a change: it has its own id.
    app->setComposerRequest(ComposerRequest{Uuid::random(), PromptMode::video});
    EXPECT_EQ(*composer, 2);
}

// On the test's clock the first toast appears at 0 s and the second at 1.0 s. The first one's
// removal falls due at 3.2 s and must leave the second alone, which goes at 4.2 s.
TEST_F(AppModelTest, ANewerToastReplacesTheOlderAndKeepsItsFullTime) {
    auto notified = countSignals(&*app, &AppModel::toastChanged);
    app->showToast("Saved", Toast::Style::success);
    // Kept as a copy, because the model's toast is replaced before the two ids are compared.
    const Toast first = *app->getToast();
    EXPECT_EQ(first.message, "Saved");
    EXPECT_EQ(first.style, Toast::Style::success);
    EXPECT_EQ(first.action, std::nullopt);

    clock.advanceSeconds(1.0);
    app->showToast("Saved", Toast::Style::success);  // the same text is a new toast
    const Toast second = *app->getToast();
    EXPECT_NE(second.id, first.id);

    clock.advanceSeconds(2.2);  // 3.2 s after the first: its removal finds the second
    EXPECT_EQ(app->getToast(), second);
    clock.advanceSeconds(0.99);
    EXPECT_EQ(app->getToast(), second);
    clock.advanceSeconds(0.01);  // 3.2 s after the second
    EXPECT_EQ(app->getToast(), std::nullopt);
    // Two for the toasts shown and one for the removal at 4.2 s. The first toast's expiry at 3.2 s
    // changes nothing and so adds no signal.
    EXPECT_EQ(*notified, 3);
}

// An action prolongs the toast from 3.2 to 6 seconds. The steps of 5.99 and 0.01 check both sides
// of that limit.
TEST_F(AppModelTest, AToastWithAnActionStaysSixSeconds) {
    app->showToast("Export finished", Toast::Style::info, Toast::Action{"Show", "reveal"});
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->action, (Toast::Action{"Show", "reveal"}));
    clock.advanceSeconds(5.99);
    EXPECT_TRUE(app->getToast());
    clock.advanceSeconds(0.01);
    EXPECT_EQ(app->getToast(), std::nullopt);
}

// showToast() has a removal due at 3.2 s, and clearing the toast by hand must not let it strike
// whatever is shown by then. A toast set with setToast() gets no expiry of its own, so it outlasts
// the 10 seconds.
TEST_F(AppModelTest, ADismissedToastIsNotRemovedAgainLater) {
    app->showToast("One", Toast::Style::info);
    app->setToast(std::nullopt);
    const Toast manual{Uuid::random(), "Set by hand", Toast::Style::ai, std::nullopt};
    app->setToast(manual);
    clock.advanceSeconds(10);
    EXPECT_EQ(app->getToast(), manual);
}

TEST_F(AppModelTest, OpeningAnUnknownProjectShowsTheErrorAndKeepsTheEditor) {
    app->openProject(Uuid::random());
    EXPECT_EQ(app->getEditor(), nullptr);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Project not found");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);

    // The second half repeats the failure with an editor open: the lookup has to fail before the
    // current editor is touched, so the very same object must remain.
    app->openEditor(makeProject());
    ProjectEditor* open = app->getEditor();
    app->openProject(Uuid::random());
    EXPECT_EQ(app->getEditor(), open);
}

TEST_F(AppModelTest, OpeningASavedProjectOpensItsEditor) {
    const Project saved = makeProject("Saved");
    ASSERT_TRUE(app->getProjects().save(saved));
    app->openProject(saved.id);
    ASSERT_NE(app->getEditor(), nullptr);
    EXPECT_EQ(app->getEditor()->getProject().id, saved.id);
    EXPECT_EQ(app->getEditor()->getProject().name, "Saved");
    // The model is itself the editor's host. The cast makes both sides EditorHost pointers, since
    // a base may lie at another address than the whole object.
    EXPECT_EQ(&app->getEditor()->getApp(), static_cast<EditorHost*>(&*app));
}

// Without a given workspace the project gets design. The second row runs while the first row's
// editor is still open, so creating also has to replace an open editor.
TEST_F(AppModelTest, CreatingSavesAndOpensWithTheGivenWorkspace) {
    const CanvasFormat format{"square", "Square post", {1080, 1080}, "square", false};
    struct Row {
        std::optional<Workspace> given;
        Workspace expected;
    };
    for (const Row& row :
         {Row{Workspace::montage, Workspace::montage}, Row{std::nullopt, Workspace::design}}) {
        app->createProject(format, "New", row.given);
        ProjectEditor* editor = app->getEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getProject().name, "New");
        EXPECT_EQ(editor->getProject().workspace, row.expected);
        EXPECT_EQ(editor->getWorkspace(), row.expected);
        // Read back with no close and no clock step in between, so creating has to save at once
        // and not leave it to the debounced save.
        const std::optional<Project> onDisk = readSaved(editor->getProject().id);
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->workspace, row.expected);
    }
}

// A failed save must not cost the user the new project: the editor opens all the same. With no
// name given, the name is \"Untitled \" followed by the name of the format.
TEST_F(AppModelTest, CreatingOpensTheProjectEvenWhenItCannotBeSaved) {
    breakProjectsFolder();
    app->createProject(CanvasFormat::presets()[0], std::nullopt);
    ASSERT_NE(app->getEditor(), nullptr);
    EXPECT_EQ(app->getEditor()->getProject().name, "Untitled " + CanvasFormat::presets()[0].name);
}

TEST_F(AppModelTest, OpeningAnotherProjectSavesAndTearsDownTheOpenEditor) {
    const Project first = makeProject("First");
    app->openEditor(first);
    // A QPointer turns null when its object is destroyed, which lets the test ask about the old
    // editor after the switch without touching freed memory.
    QPointer<ProjectEditor> old = app->getEditor();
    old->renameProject("First, edited");
    // Makes sure the rename is not on disk yet; otherwise the file check below would pass without
    // the switch having saved anything.
    ASSERT_TRUE(old->hasPendingSave());

    // Counting starts after the first editor is open, so the 1 belongs to the switch alone: there
    // is no extra signal for a moment without an editor.
    auto notified = countSignals(&*app, &AppModel::editorChanged);
    app->openEditor(makeProject("Second"));
    EXPECT_EQ(*notified, 1);
    EXPECT_TRUE(old.isNull());  // released, its timers with it
    EXPECT_EQ(app->getEditor()->getProject().name, "Second");
    ASSERT_TRUE(readSaved(first.id));
    EXPECT_EQ(readSaved(first.id)->name, "First, edited");

    // Nothing of the old editor acts later: its file is not written again.
    fs::remove(projectFile(first.id));
    clock.advanceSeconds(5);
    EXPECT_FALSE(fs::exists(projectFile(first.id)));
}

// Closing or switching never traps the user in an editor that can't save, and never loses its
// edits: they go to a recovery copy that decodes as a project file does.
TEST_F(AppModelTest, AFailedSaveOnClosingOrSwitchingLeavesARecoveryCopy) {
    for (const bool switching : {false, true}) {
        // Emptied on each pass, so that finding exactly one copy below speaks for this pass only.
        fs::remove_all(ProjectStore::makeRecoveryFolderURL());
        const Project precious = makeProject("Precious");
        app->openEditor(precious);
        QPointer<ProjectEditor> editor = app->getEditor();
        // Broken only once the editor is open, so the failure hits the save made on leaving it.
        breakProjectsFolder();
        // The slash cannot be part of a file name, so this also checks that the copy's name is
        // cleaned: \"Precious/edited\" becomes \"Precious-edited\".
        editor->renameProject("Precious/edited");
        // A copy of the project, because the editor that holds it is destroyed by the next step.
        const Project unsaved = editor->getProject();

        if (switching) {
            app->openEditor(makeProject("Other"));
            ASSERT_TRUE(app->getEditor());
            EXPECT_EQ(app->getEditor()->getProject().name, "Other");
        } else {
            app->closeEditor();
            EXPECT_EQ(app->getEditor(), nullptr);
        }
        EXPECT_TRUE(editor.isNull());

        const std::vector<fs::path> copies = recoveryCopies();
        ASSERT_EQ(copies.size(), 1u) << switching;
        // Named after the project (without its slash) and the time.
        EXPECT_EQ(copies[0].filename().string().rfind("Precious-edited 2", 0), 0u)
            << copies[0].filename();
        EXPECT_EQ(copies[0].extension(), ".json");
        ASSERT_TRUE(app->getToast());
        EXPECT_EQ(app->getToast()->style, Toast::Style::error);
        EXPECT_EQ(app->getToast()->message,
                  std::string(AppModel::recoveredMessage) + copies[0].string());
        const std::optional<std::string> text = readWholeFile(copies[0]);
        ASSERT_TRUE(text);
        const Project recovered = MediaLibrary::makeDecoder().decode<Project>(*text);
        // Both projects are compared as encoded text, which covers each encoded field at once
        // instead of a chosen few.
        EXPECT_EQ(MediaLibrary::makeEncoder().encode(recovered),
                  MediaLibrary::makeEncoder().encode(unsaved));
        // The folder is repaired before closing, so that after a switch the editor of \"Other\"
        // can be closed normally and the next pass starts with none open.
        repairProjectsFolder();
        app->closeEditor();
    }
}

// With both the save and the recovery copy failing, the open editor holds the only copy of the
// edits. Closing and switching must therefore both be refused, with the error shown.
TEST_F(AppModelTest, AnEditorWhoseChangesCannotBeKeptAnywhereStaysOpen) {
    const Project precious = makeProject("Precious");
    app->openEditor(precious);
    QPointer<ProjectEditor> editor = app->getEditor();
    breakProjectsFolder();
    breakRecoveryFolder();
    editor->renameProject("Precious, edited");

    app->closeEditor();
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(app->getEditor(), editor.data());
    app->openEditor(makeProject("Other"));
    EXPECT_EQ(app->getEditor(), editor.data());
    EXPECT_EQ(editor->getProject().name, "Precious, edited");
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, AppModel::unrecoverableMessage);
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);

    // The refusal does not last: once the folder works again, the same close succeeds and writes
    // the edit made before the failure.
    repairProjectsFolder();
    app->closeEditor();
    EXPECT_EQ(app->getEditor(), nullptr);
    ASSERT_TRUE(readSaved(precious.id));
    EXPECT_EQ(readSaved(precious.id)->name, "Precious, edited");
}

TEST_F(AppModelTest, ClosingSavesOnceAndReloadsTheSummaries) {
    const Project project = makeProject();
    app->openEditor(project);
    app->getEditor()->renameProject("Renamed");
    ASSERT_TRUE(app->getEditor()->hasPendingSave());

    // A project written behind the store's back shows up after the close.
    const Project other = makeProject("Other");
    // An output stream does not create folders, so the folder must exist before the file is
    // written directly.
    fs::create_directories(root() / "Projects");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // close reloads the summaries.
    std::ofstream(projectFile(other.id)) << MediaLibrary::makeEncoder().encode(other);

    app->closeEditor();
    EXPECT_EQ(app->getEditor(), nullptr);
    ASSERT_TRUE(readSaved(project.id));
    EXPECT_EQ(readSaved(project.id)->name, "Renamed");
    EXPECT_EQ(app->getProjects().getSummaries().size(), 2u);

    // With the file deleted, a late save would give itself away by creating it again.
    fs::remove(projectFile(project.id));
    clock.advanceSeconds(5);  // the pending debounced save went with the editor
    EXPECT_FALSE(fs::exists(projectFile(project.id)));
}

// The purge is due 0.6 s after a close and looks at that moment whether an editor is open. The
// first close is followed by a new project at 0.5 s, so nothing is purged; the second is left
// alone and empties the caches in the order they were added.
TEST_F(AppModelTest, ClosingEmptiesTheCachesLaterUnlessAProjectIsOpenAgain) {
    std::vector<std::string> purged;
    for (const char* cache : {"bitmaps", "textures", "layers"})
        app->addCachePurge([&purged, cache] { purged.push_back(cache); });

    app->openEditor(makeProject());
    app->closeEditor();
    clock.advanceSeconds(0.5);
    app->openEditor(makeProject());  // straight into another project: caches stay warm
    clock.advanceSeconds(1);
    EXPECT_TRUE(purged.empty());

    app->closeEditor();
    clock.advanceSeconds(0.59);
    EXPECT_TRUE(purged.empty());
    clock.advanceSeconds(0.01);
    EXPECT_EQ(purged, (std::vector<std::string>{"bitmaps", "textures", "layers"}));

    // With nothing open, closing still reloads and arms the purge, and saves nothing.
    purged.clear();
    // The list of projects has not changed since the last close, so a reload that finds the same
    // summaries must stay silent.
    const auto summaries = countSignals(&app->getProjects(), &ProjectStore::summariesChanged);
    app->closeEditor();
    clock.advanceSeconds(0.6);
    EXPECT_EQ(purged.size(), 3u);
    EXPECT_EQ(*summaries, 0);
}

TEST_F(AppModelTest, TheClosePurgeRunsTheRegisteredCachesInTheirOrderFirst) {
    std::vector<std::string> purged;
    // Filled in the reverse of the expected order, so the test passes only if the slots decide the
    // order and not the sequence of fill() calls. The meshes slot is filled too but missing from
    // the expected list: closing leaves that cache alone.
    const std::vector<std::pair<CacheSlot, std::string>> caches = {
        {CacheSlot::compositionAssets, "composition"},
        {CacheSlot::filmstrips, "filmstrips"},
        {CacheSlot::assetImages, "assets"},
        {CacheSlot::layerImages, "layers"},
        {CacheSlot::canvasTextures, "textures"},
        {CacheSlot::canvasBitmaps, "bitmaps"},
        {CacheSlot::meshes, "meshes"}};
    for (const auto& cache : caches) {
        CachePurges::shared().fill(cache.first, [&purged, name = cache.second](PurgeLevel level) {
            // A purge at a level other than close would add a question mark to the name and so
            // fail the comparison.
            purged.push_back(name + (level == PurgeLevel::close ? "" : "?"));
        });
    }
    // Purges added to the model itself run after those of the shared slots.
    app->addCachePurge([&purged] { purged.push_back("added"); });

    app->openEditor(makeProject());
    app->closeEditor();
    clock.advanceSeconds(0.6);
    EXPECT_EQ(purged, (std::vector<std::string>{"bitmaps", "textures", "layers", "assets",
                                                "filmstrips", "composition", "added"}));
    // The shared registry outlives this test, while its functions refer to the local list. They
    // must be emptied before the list goes, so the checks above are EXPECTs, which do not leave
    // the test early.
    for (const auto& cache : caches) CachePurges::shared().fill(cache.first, {});
}

}  // namespace
}  // namespace pelmora
