#pragma once
// An editor opened through a real application model on a fresh data folder, with a clock
// that moves only when the test says so.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "editor/ProjectEditor.h"

namespace pelmora::testing {

// Counts the editor's notifications per field (`changed`, or the signal given).
class FieldCounter {
public:
    explicit FieldCounter(ProjectEditor& editor,
                          void (ProjectEditor::*signal)(EditorField) = &ProjectEditor::changed) {
        QObject::connect(&editor, signal,
                         [counts = counts_](EditorField field) { ++(*counts)[field]; });
    }
    int operator[](EditorField field) const {
        const auto it = counts_->find(field);
        return it == counts_->end() ? 0 : it->second;
    }
    void reset() { counts_->clear(); }

private:
    std::shared_ptr<std::map<EditorField, int>> counts_ =
        std::make_shared<std::map<EditorField, int>>();
};

inline Layer makeLayer(const std::string& name) {
    Layer layer;
    layer.name = name;
    layer.frame = {{10, 10}, {100, 50}};
    return layer;
}

inline Clip makeClip(double start, double duration) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.layer = makeLayer("Clip");
    return clip;
}

class EditorTest : public AppModelTest {
protected:
    ProjectEditor& open(Project project) {
        app->openEditor(std::move(project));
        return *app->getEditor();
    }
    // A design project of two pages with two layers each and a main track of three clips.
    static Project makeRichProject() {
        Project project = makeProject("Rich");
        project.designs.clear();
        for (const char* name : {"Cover", "Back"}) {
            Design page;
            page.name = name;
            page.size = {1080, 1080};
            page.layers = {makeLayer("Title"), makeLayer("Photo")};
            project.designs.push_back(page);
        }
        Track& main = project.timeline.tracks.mutableAt(0);
        for (int i = 0; i < 3; ++i) main.clips.push_back(makeClip(2.0 * i, 2));
        return project;
    }
    static Uuid clipID(const ProjectEditor& editor, std::size_t index) {
        return editor.getProject().timeline.tracks[0].clips[index].id;
    }
    static void setName(ProjectEditor& editor, const std::string& name) {
        editor.editProject("Edit", [&](Project& p) { p.name = name; });
    }
};

}  // namespace pelmora::testing
