#pragma once
// A real application model on a fresh data folder, with the core tools called the way every
// caller calls them: by name, with a JSON arguments object, failures as their message.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "agent/CoreTools.h"
#include "agent/ToolJSON.h"
#include "editor/MontageFixture.h"
#include "model/AIError.h"

namespace pelmora::testing {

struct ToolResult {
    bool isError = false;
    std::string text;  // a text answer or the failure's message
    Json json;         // a JSON answer
};

class CoreToolTest : public EditorTest {
protected:
    ToolResult call(const std::string& name, Json arguments = Json::object()) {
        using Run = CoreTools::Answer (*)(AppModel&, const Json&);
        static const std::map<std::string, Run> runs{
            {"get_project", CoreTools::getProject},
            {"list_projects", CoreTools::listProjects},
            {"open_project", CoreTools::openProject},
            {"create_project", CoreTools::createProject},
            {"switch_workspace", CoreTools::switchWorkspace},
            {"list_media", CoreTools::listMedia},
            {"import_media", CoreTools::importMedia},
            {"add_to_timeline", CoreTools::addToTimeline},
            {"add_text_clip", CoreTools::addTextClip},
            {"split_at", CoreTools::splitAt},
            {"delete_clips", CoreTools::deleteClips},
            {"update_clip", CoreTools::updateClip},
            {"adjust_clip", CoreTools::adjustClip},
            {"design_add_text", CoreTools::designAddText},
            {"design_add_image", CoreTools::designAddImage},
            {"design_set_background", CoreTools::designSetBackground},
            {"set_keyframe", CoreTools::setKeyframe},
            {"clear_keyframes", CoreTools::clearKeyframes},
            {"set_canvas", CoreTools::setCanvas},
            {"chroma_key", CoreTools::chromaKey},
            {"get_brand", CoreTools::getBrand},
            {"undo", CoreTools::undo},
        };
        ToolResult result;
        try {
            const CoreTools::Answer answer = runs.at(name)(*app, arguments);
            if (auto* text = answer.text())
                result.text = *text;
            else
                result.json = *answer.json();
        } catch (const AIError& error) {
            result.isError = true;
            result.text = error.what();
        }
        return result;
    }

    // The answer of a call expected to succeed with JSON.
    Json callJSON(const std::string& name, Json arguments = Json::object()) {
        ToolResult result = call(name, std::move(arguments));
        EXPECT_FALSE(result.isError) << name << ": " << result.text;
        return result.json;
    }

    ProjectEditor& editor() { return *app->getEditor(); }
    std::vector<std::string> history() { return editor().getHistory().applied; }
};

}  // namespace pelmora::testing
