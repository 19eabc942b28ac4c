// Carousels: the pages as a video, and the text of the post that goes with them.

#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "editor/CarouselPages.h"
#include "editor/PageExport.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora {

// The index counts from 0 and the name from 1: base "Trip", index 0 and extension "png" give "Trip
// 01.png". Two digits are the least, not the most, so index 99 gives "Trip 100.png". The padding
// keeps up to 99 pages in order when sorted by name.
std::string carouselPageFileName(std::string_view base, std::size_t index,
                                 std::string_view extension) {
    return fmt::format("{} {:02d}.{}", base, index + 1, extension);
}

std::string ProjectEditor::makePageFileName(std::string_view base, std::size_t index,
                                            std::string_view extension) {
    return carouselPageFileName(base, index, extension);
}

// Only pages that no clip refers to yet are added, so calling this again adds no page twice, while
// a page whose clips were all removed comes back.
void ProjectEditor::pagesToVideo() {
    std::set<Uuid> inVideo;
    for (const Track& track : project_.timeline.tracks)
        for (const Clip& clip : track.clips)
            if (const Uuid* page = clip.layer.content.get<LayerContent::DesignRef>())
                inVideo.insert(*page);

    std::vector<Design> pages;
    for (const Design& page : project_.designs)
        if (!inVideo.contains(page.id)) pages.push_back(page);

    // With every page already in the video there is no edit, and so no empty undo step; the switch
    // to the montage below happens either way.
    if (!pages.empty()) {
        const Size canvas = project_.format.size;
        const Rect frame = computeClipFrame(true, canvas.width, canvas.height);
        editProject("Pages to video",
                    [&](Project& p) { p.timeline.appendPageClips(pages, frame); });
    }
    setWorkspace(Workspace::montage);
    setPlayhead(0);
    setSelectedClips({});
}

void ProjectEditor::setCarouselCaption(const std::string& caption,
                                       const std::vector<std::string>& hashtags) {
    const SocialPost post{caption, hashtags};
    // Setting the same caption and hashtags again does not reach editProject, so it makes no undo
    // step.
    if (project_.social == post) return;
    editProject("Caption", [&](Project& p) { p.social = post; });
}

}  // namespace pelmora

namespace pelmora {

// Works only on the project it is given, which lets exportCarouselPages run it on another thread.
// The first failure throws and ends the export; pages written before it are not removed here.
std::vector<std::filesystem::path> ProjectEditor::writeCarouselPages(
    const Project& project, const std::filesystem::path& folder, const std::string& format,
    double scale) {
    std::filesystem::create_directories(folder);  // throws the file system's error
    const std::string base = makeExportBaseName(project.name);
    const RenderScope scope = makeRenderScope(project);
    PageExportChoices choices;
    // Only the exact text "jpg" chooses JPEG; any other format, "jpeg" included, is written as
    // PNG. The file extension comes from the choice, not from the text, so the two always agree.
    choices.format = format == "jpg" ? PageFormat::jpeg : PageFormat::png;
    choices.scale = scale;
    std::vector<std::filesystem::path> written;
    for (std::size_t i = 0; i < project.designs.size(); ++i) {
        const std::filesystem::path file =
            folder / carouselPageFileName(base, i, pageFileExtension(choices.format));
        const PageWriteResult result = writePageFile(project.designs[i], scope, file, choices);
        // The two failures with a message of their own are tested first; the general test after
        // them would otherwise catch them too.
        if (result.failure == PageWriteResult::Failure::notRendered)
            throw AIError(fmt::format("Page {} couldn't be rendered.", i + 1));
        if (result.failure == PageWriteResult::Failure::exists)
            throw std::runtime_error(result.refusal);
        if (result.failure) throw std::runtime_error(makeNotSavedMessage(file));
        written.push_back(file);
    }
    // No result means there is no post text to write, which is not an error. The text file comes
    // last, after every page has been saved.
    if (const std::optional<PostTextResult> post = writePostTextFile(project, folder, base)) {
        if (!post->saved) throw std::runtime_error(makeNotSavedMessage(post->file));
        written.push_back(post->file);
    }
    return written;
}

void ProjectEditor::exportCarouselPages(const std::filesystem::path& folder,
                                        const std::string& format, double scale,
                                        std::function<void(CarouselExport)> done) {
    // The worker has its own copy of the project; the answer does not need the editor.
    QThreadPool::globalInstance()->start(
        [project = project_, folder, format, scale, done = std::move(done)]() mutable {
            CarouselExport result;
            // The errors of writeCarouselPages have to be caught here, as an exception must not
            // leave a task of the thread pool. On failure `files` stays empty, even if some pages
            // were written, because the assignment never happens.
            try {
                result.files = writeCarouselPages(project, folder, format, scale);
            } catch (const std::exception& error) {
                result.error = error.what();
            }
            // The queued call runs `done` in the thread of the application object, from its event
            // loop, and not in the worker. The callback may therefore touch the interface, but
            // nothing is reported until that loop runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done = std::move(done), result = std::move(result)]() mutable {
                    if (done) done(std::move(result));
                },
                Qt::QueuedConnection);
        });
}

}  // namespace pelmora
