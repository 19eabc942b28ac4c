/*
 * Registers three drawing functions with ProjectEditor through its static setters: a cached page
 * and a montage still for thumbnails, and a page drawn at a scale. They capture nothing and work
 * only from the project passed in each call, so they hold no project alive between calls.
 */
#include "editor/PageRenderers.h"

#include "editor/ProjectEditor.h"
#include "render/BitmapRender.h"
#include "video/CompositionStills.h"

namespace pelmora {

void installPageRenderers() {
    ProjectEditor::ThumbnailRenderers thumbnails;
    thumbnails.renderPage = [](const Project& project, const Design& page,
                               double scale) -> std::optional<QImage> {
        const Image image =
            RenderScope::renderDesignCached(page, ProjectEditor::makeRenderScope(project), scale);
        // An empty image becomes no value, so the caller can tell a failed drawing from a picture.
        if (image.isEmpty()) return std::nullopt;
        return renderCGImage(image);
    };
    thumbnails.renderStill = [](const Project& project, double time,
                                int size) -> std::optional<QImage> {
        return CompositionBuilder::renderStill(project, time, size);
    };
    ProjectEditor::setThumbnailRenderers(std::move(thumbnails));
    ProjectEditor::setPageRenderer([](const Project& project, const Design& page, double scale) {
        return RenderScope::renderDesignAtScale(page, ProjectEditor::makeRenderScope(project),
                                                scale);
    });
}

}  // namespace pelmora
