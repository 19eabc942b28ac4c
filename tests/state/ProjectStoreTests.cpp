/*
 * Runs the project store against a real Projects folder, where a project is a JSON file named
 * after its identifier, with an optional JPEG beside it. Saving stamps the time, writes the file
 * and moves the summary to the front of the list; reloading rebuilds the list from the files. The
 * tests therefore compare three things: the file, the list of summaries and the signals sent.
 * Background saves are reported back when the caller waits for them, and the last tests cover
 * damaged files and writes killed part-way.
 */
#include "model/Json.h"
#include "state/ProjectStore.h"
#include "storage/JsonCoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include <QColor>
#include <QImageReader>
#include <QThreadPool>

#include "platform/KilledWrites.h"
#include "state/DataFolderTest.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;
using testing::readFile;

Date at(const char* text) {
    // The text must be a valid ISO 8601 date, since the result is taken without a check.
    return *Date::parseISO8601(text);
}

// Fixed times in whole seconds let a project equal its decoded copy. They also lie in the past, so
// a time stamped by a save can be told from them.
Project makeProject(const std::string& name, const char* updatedAt = "2026-01-01T00:00:00Z") {
    Project project = Project::create(CanvasFormat::presets()[1], name);
    project.createdAt = at("2025-12-24T08:00:00Z");
    project.updatedAt = at(updatedAt);
    return project;
}

QImage makePicture(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(QColor(10, 200, 90));
    return picture;
}

// Adds a way to plant files that the store did not write. Unlike a save, writeProjectFile keeps
// the project's own updatedAt, which the ordering test depends on, and it can use a file name that
// does not match the identifier.
class ProjectStoreTest : public DataFolderTest {
protected:
    // Writes a project file directly, as an earlier run would have.
    void writeProjectFile(const Project& project, std::optional<std::string> name = std::nullopt) {
        fs::create_directories(root() / "Projects");
        std::ofstream(root() / "Projects" / name.value_or(project.id.toString() + ".json"))
            << MediaLibrary::makeEncoder().encode(project);
    }

    // Keeps the order of the list, so a comparison checks both which projects are listed and where
    // they stand.
    static std::vector<Uuid> ids(const ProjectStore& store) {
        std::vector<Uuid> out;
        for (const ProjectSummary& s : store.getSummaries()) out.push_back(s.id);
        return out;
    }
};

TEST(ProjectSummary, MadeFromAProject) {
    // The only clip starts at 2 and lasts 3.5, so the timeline ends at 5.5, the duration expected
    // below.
    Project project = makeProject("Trip");
    Clip clip;
    clip.start = 2;
    clip.duration = 3.5;
    Track track;
    track.clips.push_back(clip);
    project.timeline.tracks.push_back(track);

    // A 3D scene has no listing of its own and is shown as a montage; the other two keep their
    // workspace.
    const struct {
        Workspace workspace, listed;
    } cases[] = {{Workspace::design, Workspace::design},
                 {Workspace::montage, Workspace::montage},
                 {Workspace::scene3D, Workspace::montage}};
    for (const auto& c : cases) {
        project.workspace = c.workspace;
        const ProjectSummary summary = ProjectSummary::makeFromProject(project);
        EXPECT_EQ(summary, (ProjectSummary{project.id, "Trip", project.format.name,
                                           project.format.size, c.listed, project.updatedAt, 5.5}));
        EXPECT_EQ(json::decode<ProjectSummary>(json::parse(json::dump(json::encode(summary)))),
                  summary);
    }
    // A project without clips has the duration 0.
    EXPECT_EQ(ProjectSummary::makeFromProject(makeProject("Empty")).duration, 0);
}

TEST_F(ProjectStoreTest, EmptyOrMissingFolderGivesNoSummaries) {
    ProjectStore store;
    EXPECT_TRUE(store.getSummaries().empty());
    EXPECT_TRUE(fs::is_directory(root() / "Projects"));
    // Constructing the store has made the folder. Removing it afterwards shows that a reload
    // treats a missing folder as an empty one.
    fs::remove_all(root() / "Projects");
    store.reload();
    EXPECT_TRUE(store.getSummaries().empty());
}

TEST_F(ProjectStoreTest, SaveThenLoadGivesTheProjectBack) {
    ProjectStore store;
    Project project = makeProject("Trip");
    const Date before = project.updatedAt;
    // Rounded down because saved times have whole seconds: a save at 100.7 is stored as 100, which
    // would count as earlier than an unrounded start.
    const double start = std::floor(Date::now().secondsSince1970);
    ASSERT_TRUE(store.save(project));
    EXPECT_EQ(project.updatedAt, before);  // the caller's value keeps its time

    const std::string text = readFile(ProjectStore::makeProjectURL(project.id));
    // Encoding the loaded project again gives the same bytes, so nothing is lost or reordered
    // between file and value.
    EXPECT_EQ(text, MediaLibrary::makeEncoder().encode(*store.load(project.id)));
    std::optional<Project> loaded = store.load(project.id);
    ASSERT_TRUE(loaded);
    EXPECT_GE(loaded->updatedAt.secondsSince1970, start);
    EXPECT_EQ(loaded->updatedAt.secondsSince1970, std::floor(loaded->updatedAt.secondsSince1970));
    // The save changed only the time. With the old one put back, the rest can be compared as a
    // whole.
    loaded->updatedAt = before;
    EXPECT_EQ(*loaded, project);

    ASSERT_EQ(store.getSummaries().size(), 1u);
    EXPECT_GE(store.getSummaries()[0].updatedAt.secondsSince1970, start);
    EXPECT_EQ(ProjectStore::makeProjectURL(project.id),
              root() / "Projects" / (project.id.toString() + ".json"));
    EXPECT_EQ(ProjectStore::makeThumbnailURL(project.id),
              root() / "Projects" / (project.id.toString() + ".jpg"));
    EXPECT_FALSE(store.load(Uuid::random()).has_value());
}

TEST_F(ProjectStoreTest, SavedProjectMovesToTheFrontOnce) {
    ProjectStore store;
    const Project a = makeProject("A"), b = makeProject("B");
    ASSERT_TRUE(store.save(a));
    ASSERT_TRUE(store.save(b));
    EXPECT_EQ(ids(store), (std::vector<Uuid>{b.id, a.id}));
    int changes = 0;
    QObject::connect(&store, &ProjectStore::summariesChanged, [&] { ++changes; });
    // A is listed already, so saving it moves its entry to the front and does not add a second
    // one. The move is announced once, not as a removal and an insertion.
    ASSERT_TRUE(store.save(a));
    EXPECT_EQ(ids(store), (std::vector<Uuid>{a.id, b.id}));
    EXPECT_EQ(changes, 1);
    store.setSummaries(store.getSummaries());  // equal: nobody is told
    EXPECT_EQ(changes, 1);
}

TEST_F(ProjectStoreTest, ThumbnailsAreCounted) {
    ProjectStore store;
    const Project project = makeProject("Trip");
    int revisions = 0;
    QObject::connect(&store, &ProjectStore::thumbnailRevisionChanged, [&] { ++revisions; });

    ASSERT_TRUE(store.save(project));
    // A save without a picture neither writes a thumbnail nor moves the counter.
    EXPECT_EQ(store.getThumbnailRevision(), 0);
    EXPECT_FALSE(fs::exists(ProjectStore::makeThumbnailURL(project.id)));

    ASSERT_TRUE(store.save(project, makePicture(64, 36)));
    EXPECT_EQ(store.getThumbnailRevision(), 1);
    QImageReader reader(QString::fromStdString(ProjectStore::makeThumbnailURL(project.id)));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(64, 36));

    store.setThumbnail(project.id, makePicture(32, 18));
    EXPECT_EQ(store.getThumbnailRevision(), 2);
    // No picture and an empty picture both leave things alone: the counter stays at 2 and the 32
    // by 18 thumbnail stays on disk.
    store.setThumbnail(project.id, std::nullopt);
    store.setThumbnail(project.id, QImage());  // no JPEG comes out of an empty picture
    ASSERT_TRUE(store.save(project, QImage()));
    EXPECT_EQ(store.getThumbnailRevision(), 2);
    // The signal is sent once for a step of the counter, so the ignored pictures send none.
    EXPECT_EQ(revisions, 2);
    EXPECT_EQ(
        QImageReader(QString::fromStdString(ProjectStore::makeThumbnailURL(project.id))).size(),
        QSize(32, 18));
}

TEST_F(ProjectStoreTest, ReloadListsReadableProjectsNewestFirst) {
    const Project old = makeProject("Old", "2026-01-01T00:00:00Z");
    const Project recent = makeProject("Recent", "2026-02-01T00:00:00Z");
    Project scene = makeProject("Scene", "2026-01-15T00:00:00Z");
    scene.workspace = Workspace::scene3D;
    const Project capitals = makeProject("Capitals", "2026-03-01T00:00:00Z");
    writeProjectFile(old);
    writeProjectFile(recent);
    writeProjectFile(scene);
    // This project is the newest, so it would head the list if the extension were matched without
    // regard to case.
    writeProjectFile(capitals, capitals.id.toString() + ".JSON");
    std::ofstream(root() / "Projects" / (old.id.toString() + ".jpg")) << "jpeg";
    // The name is a proper identifier, so only the broken content keeps this file off the list.
    std::ofstream(root() / "Projects" / (Uuid::random().toString() + ".json")) << "{broken";

    ProjectStore store;
    // Sorted by the time stored in the files: February, then 15 January, then 1 January.
    EXPECT_EQ(ids(store), (std::vector<Uuid>{recent.id, scene.id, old.id}));
    EXPECT_EQ(store.getSummaries()[1].workspace, Workspace::montage);
    EXPECT_EQ(store.getSummaries()[0], ProjectSummary::makeFromProject(recent));
}

// A project file counts only under its own identifier: a copy of one project's file under
// another name would otherwise list the project twice and let loading, saving or trashing
// one entry reach the other's file.
TEST_F(ProjectStoreTest, FilesNamedAfterAnotherProjectAreIgnored) {
    const Project trip = makeProject("Trip");
    writeProjectFile(trip);
    const Uuid stranger = Uuid::random();
    // The same content now lies under three names, of which only the one equal to its identifier
    // counts.
    writeProjectFile(trip, stranger.toString() + ".json");
    writeProjectFile(trip, "notes.json");
    Project lower = makeProject("Lower");
    std::string lowerName = lower.id.toString();
    // Changes only the case of the identifier. The file is still ignored, so names are compared
    // exactly.
    for (char& c : lowerName) c = static_cast<char>(std::tolower(c));
    writeProjectFile(lower, lowerName + ".json");

    ProjectStore store;
    EXPECT_EQ(ids(store), std::vector<Uuid>{trip.id});
    EXPECT_FALSE(store.load(stranger).has_value());
    // A rename loads, changes and saves. Reading the stranger's file would yield the identifier of
    // Trip, and the save would then rename Trip.
    EXPECT_FALSE(store.rename(stranger, "Hijacked"));
    EXPECT_FALSE(store.duplicate(stranger));
    EXPECT_EQ(store.load(trip.id)->name, "Trip");
    EXPECT_EQ(ids(store), std::vector<Uuid>{trip.id});
}

TEST_F(ProjectStoreTest, DuplicateCopiesUnderANewIdentifier) {
    ProjectStore store;
    Project trip = makeProject("Trip");
    Clip clip;
    clip.duration = 4;
    Track track;
    track.clips.push_back(clip);
    trip.timeline.tracks.push_back(track);
    const Project plain = makeProject("Plain");
    ASSERT_TRUE(store.save(trip, makePicture(40, 30)));
    ASSERT_TRUE(store.save(plain));
    const double start = std::floor(Date::now().secondsSince1970);

    // One source has a thumbnail and the other has none, so both paths of the copy are taken. The
    // list holds pointers, which lets the check below recognise the source by address.
    for (const Project* source : std::initializer_list<const Project*>{&trip, &plain}) {
        ASSERT_TRUE(store.duplicate(source->id));
        // The copy is saved like any other project and so stands first in the list.
        const Uuid copyID = store.getSummaries()[0].id;
        EXPECT_NE(copyID, source->id);
        const std::optional<Project> copy = store.load(copyID);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->name, source->name + " (copy)");
        EXPECT_GE(copy->createdAt.secondsSince1970, start);
        EXPECT_GE(copy->updatedAt.secondsSince1970, start);
        EXPECT_EQ(copy->designs, source->designs);
        EXPECT_EQ(copy->timeline, source->timeline);
        // A thumbnail is copied only when the source has one; its absence does not fail the
        // duplicate.
        EXPECT_EQ(fs::exists(ProjectStore::makeThumbnailURL(copyID)), source == &trip);
    }
    EXPECT_EQ(store.getSummaries().size(), 4u);
    // The list now reads copy of Plain, copy of Trip, Plain, Trip, so position 1 is the copy that
    // must have the 40 by 30 picture.
    EXPECT_EQ(QImageReader(QString::fromStdString(
                               ProjectStore::makeThumbnailURL(store.getSummaries()[1].id)))
                  .size(),
              QSize(40, 30));
}

TEST_F(ProjectStoreTest, RenameSavesUnderTheSameIdentifier) {
    ProjectStore store;
    const Project a = makeProject("A"), b = makeProject("B");
    ASSERT_TRUE(store.save(a, makePicture(8, 8)));
    ASSERT_TRUE(store.save(b));
    // The store keeps a name exactly as given: spaces are not trimmed, and an empty name is
    // accepted.
    for (const std::string name : {"  New name ", ""}) {
        ASSERT_TRUE(store.rename(a.id, name));
        EXPECT_EQ(store.load(a.id)->name, name);
        EXPECT_EQ(store.getSummaries()[0].id, a.id);
        EXPECT_EQ(store.getSummaries()[0].name, name);
    }
    EXPECT_TRUE(fs::exists(ProjectStore::makeThumbnailURL(a.id)));
    // Still 1 from the first save, because renaming does not touch the picture.
    EXPECT_EQ(store.getThumbnailRevision(), 1);
}

TEST_F(ProjectStoreTest, UnknownIdentifiersChangeNothing) {
    ProjectStore store;
    ASSERT_TRUE(store.save(makeProject("A")));
    const auto before = store.getSummaries();
    int changes = 0;
    QObject::connect(&store, &ProjectStore::summariesChanged, [&] { ++changes; });
    const Uuid absent = Uuid::random();
    EXPECT_FALSE(store.duplicate(absent));
    EXPECT_FALSE(store.rename(absent, "x"));
    // The other two calls report failure; here the unchanged list and the absence of a signal are
    // the evidence.
    store.moveToTrash(absent);
    EXPECT_EQ(store.getSummaries(), before);
    EXPECT_EQ(changes, 0);
}

TEST_F(ProjectStoreTest, MoveToTrashMovesTheFilesAndDropsTheSummary) {
    ProjectStore store;
    const Project plain = makeProject("Plain"), pictured = makeProject("Pictured");
    ASSERT_TRUE(store.save(plain));
    ASSERT_TRUE(store.save(pictured, makePicture(8, 8)));

    EXPECT_TRUE(store.moveToTrash(plain.id));  // no thumbnail is normal
    EXPECT_TRUE(store.moveToTrash(pictured.id));
    EXPECT_TRUE(store.getSummaries().empty());
    for (const Uuid& id : {plain.id, pictured.id}) {
        EXPECT_FALSE(fs::exists(ProjectStore::makeProjectURL(id)));
        // The files keep their names in the trash, so the identifier can still be read from them.
        EXPECT_TRUE(fs::exists(trashFiles() / (id.toString() + ".json")));
    }
    EXPECT_TRUE(fs::exists(trashFiles() / (pictured.id.toString() + ".jpg")));
}

// A project whose file could not be moved is still on disk, so it stays listed.
TEST_F(ProjectStoreTest, ProjectThatCannotBeTrashedStaysListed) {
    ProjectStore store;
    const Project project = makeProject("Kept");
    ASSERT_TRUE(store.save(project, makePicture(8, 8)));
    breakTrash();
    // The picture has to stay as well: moving it without its project would leave a listed project
    // with no thumbnail.
    EXPECT_FALSE(store.moveToTrash(project.id));
    EXPECT_EQ(ids(store), std::vector<Uuid>{project.id});
    EXPECT_TRUE(store.load(project.id).has_value());
    EXPECT_TRUE(fs::exists(ProjectStore::makeThumbnailURL(project.id)));
}

// A save that did not reach the disk says so, and its project does not jump to the front of
// the list as if it had been saved.
TEST_F(ProjectStoreTest, FailedSavesAreReportedAndLeaveTheListAlone) {
    ProjectStore store;
    const Project a = makeProject("A"), b = makeProject("B");
    ASSERT_TRUE(store.save(a));
    ASSERT_TRUE(store.save(b));
    const auto before = store.getSummaries();
    const std::string fileBefore = readFile(ProjectStore::makeProjectURL(a.id));

    Project unencodable = a;
    // JSON cannot express infinity, so the save fails while encoding, before the file is opened
    // for writing.
    unencodable.format.size.width = std::numeric_limits<double>::infinity();
    // The picture is valid, yet it is not stored either: a failed project save must not leave a
    // thumbnail newer than its project.
    EXPECT_FALSE(store.save(unencodable, makePicture(8, 8)));
    EXPECT_EQ(store.getSummaries(), before);
    EXPECT_EQ(store.getThumbnailRevision(), 0);
    // The earlier file is still whole, so a failed save has not emptied or shortened it.
    EXPECT_EQ(readFile(ProjectStore::makeProjectURL(a.id)), fileBefore);

    // The file's place is taken by a folder: the write fails.
    const Project blocked = makeProject("Blocked");
    fs::create_directories(ProjectStore::makeProjectURL(blocked.id) / "inside");
    EXPECT_FALSE(store.save(blocked));
    EXPECT_EQ(store.getSummaries(), before);
}

// The open project's saves: written off the calling thread, told back when the caller waits
// (or at the main thread's next turn), in order, with the list changed as a save changes it.
TEST_F(ProjectStoreTest, BackgroundSavesAreToldInOrderWithTheListChangedFirst) {
    ProjectStore store;
    const Project other = makeProject("Other");
    ASSERT_TRUE(store.save(other));
    Project project = makeProject("First");
    std::vector<std::pair<std::string, bool>> told;
    // Captures by reference, so project must outlive any report still to come. The check on the
    // time relies on its updatedAt staying at the old value.
    const auto tell = [&](const ProjectStore::SaveOutcome& outcome) {
        told.emplace_back(outcome.project.name, outcome.written);
        // The list has changed when the caller hears of it, and only for a written file.
        EXPECT_EQ(store.getSummaries()[0].name == outcome.project.name, outcome.written);
        EXPECT_GT(outcome.project.updatedAt, project.updatedAt);
    };
    store.saveInBackground(project, tell);
    // Waiting is what delivers the report here, since the test runs no event loop. Afterwards
    // nothing is pending for this project.
    EXPECT_TRUE(store.finishPendingSave(project.id));
    EXPECT_FALSE(store.hasPendingSave(project.id));
    EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"First", true}}));
    EXPECT_EQ(ids(store), (std::vector<Uuid>{project.id, other.id}));
    EXPECT_EQ(store.load(project.id)->name, "First");

    // A failed encode is told as not written and leaves the file and the list alone.
    project.name = "Broken";
    project.format.size.width = std::numeric_limits<double>::infinity();
    store.saveInBackground(project, tell);
    // Started without a callback, so it adds nothing to told, which ends with two entries. The
    // failure of one project must not hold back the save of another.
    store.saveInBackground(other);  // another project's writer
    store.finishPendingSave(project.id);
    store.finishPendingSave(other.id);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], (std::pair<std::string, bool>{"Broken", false}));
    EXPECT_EQ(store.load(project.id)->name, "First");
    EXPECT_EQ(ids(store), (std::vector<Uuid>{other.id, project.id}));

    // A synchronous save of the same project lands after the background one.
    project.format.size.width = 1080;
    project.name = "Background";
    store.saveInBackground(project);
    project.name = "Direct";
    // The background save may still be running. The direct one has to wait its turn, or the older
    // text could land last and replace the newer.
    ASSERT_TRUE(store.save(project));
    EXPECT_EQ(store.load(project.id)->name, "Direct");
    EXPECT_EQ(store.getSummaries()[0].name, "Direct");

    // A thumbnail rendered off the calling thread is counted when told back.
    store.setThumbnailInBackground(project.id, [] { return std::optional<QImage>(); });
    store.setThumbnailInBackground(project.id, [] { return makePicture(48, 27); });
    // Both renderings must have ended before the results are collected; one still running would be
    // missed by the call below.
    QThreadPool::globalInstance()->waitForDone();
    store.finishPendingSave(project.id);  // tells what has come in
    EXPECT_EQ(store.getThumbnailRevision(), 1);
    EXPECT_EQ(
        QImageReader(QString::fromStdString(ProjectStore::makeThumbnailURL(project.id).string()))
            .size(),
        QSize(48, 27));
}

// A project file nested deeper than any project is (a damaged file) is unreadable like any
// other: left out of the list, not found by load, and nothing walks it by recursion.
TEST_F(ProjectStoreTest, DeeplyNestedProjectFilesAreUnreadable) {
    const Project good = makeProject("Good");
    writeProjectFile(good);
    Project deep = makeProject("Deep");
    std::string text = MediaLibrary::makeEncoder().encode(deep);
    // Inserted right after the opening brace and closed with a comma, so the text begins
    // {"extra":[[ and stays valid JSON. Only the depth of 100000 makes it unreadable, not a syntax
    // error.
    text.insert(1, "\"extra\":" + std::string(100000, '[') + std::string(100000, ']') + ",");
    fs::create_directories(root() / "Projects");
    std::ofstream(ProjectStore::makeProjectURL(deep.id)) << text;

    ProjectStore store;
    EXPECT_EQ(ids(store), std::vector<Uuid>{good.id});
    // The name matches the identifier, so the content is the only reason for the refusal.
    EXPECT_FALSE(store.load(deep.id));
    EXPECT_TRUE(store.load(good.id));
}

// Saves killed part-way (SIGKILL in the middle of the write) never pile up temporary files:
// each later write removes the ones left before, and reopening the store removes the last.
TEST_F(ProjectStoreTest, SavesKilledPartWayLeaveNoTemporaryFiles) {
    const Project project = makeProject("Big");
    fs::create_directories(root() / "Projects");
    // Long enough a write to be caught inside it; the padding keeps the JSON valid.
    const std::string bytes =
        MediaLibrary::makeEncoder().encode(project) + std::string(1 << 20, ' ');
    // The padding adds 1 MiB of spaces after the JSON, where white space is allowed.
    const fs::path target = ProjectStore::makeProjectURL(project.id);
    std::size_t most = 0;
    for (int kill = 0; kill < 24; ++kill) {
        testing::StoppedWriter writer(target, bytes);
        // A writer that never began would leave nothing behind and make the round prove nothing.
        ASSERT_TRUE(writer.started());
        writer.kill();
        // Counted after each kill, since the next write clears away what this one left.
        most = std::max(most, testing::temporaryFiles(root() / "Projects").size());
    }
    // Exactly one: zero would mean that no kill had caught a write in progress, and two or more
    // that leftovers had piled up.
    EXPECT_EQ(most, 1u);

    ProjectStore store;
    // No further write happens here, so the last leftover must have been removed by opening the
    // store.
    EXPECT_TRUE(testing::temporaryFiles(root() / "Projects").empty());
    // The file itself was never torn: absent or whole.
    if (fs::exists(target)) EXPECT_EQ(readFile(target), bytes);
}

}  // namespace
}  // namespace pelmora
