// Carousels: the pages as a video, and the text of the post that goes with them.

#include <set>

#include <fmt/format.h>

#include "editor/CarouselPages.h"
#include "editor/ProjectEditor.h"

namespace pelmora {

std::string carouselPageFileName(std::string_view base, std::size_t index,
                                 std::string_view extension) {
    return fmt::format("{} {:02d}.{}", base, index + 1, extension);
}

void ProjectEditor::pagesToVideo() {
    std::set<Uuid> inVideo;
    for (const Track& track : project_.timeline.tracks)
        for (const Clip& clip : track.clips)
            if (const Uuid* page = clip.layer.content.get<LayerContent::DesignRef>())
                inVideo.insert(*page);

    std::vector<Design> pages;
    for (const Design& page : project_.designs)
        if (!inVideo.contains(page.id)) pages.push_back(page);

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
    if (project_.social == post) return;
    editProject("Caption", [&](Project& p) { p.social = post; });
}

}  // namespace pelmora
