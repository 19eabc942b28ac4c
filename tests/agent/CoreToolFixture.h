#pragma once
// A real application model on a fresh data folder, with the core tools called the way every
// caller calls them: found by name in the whole table and run through the checked call, with
// a JSON arguments object; failures come back as their message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/AgentTestSupport.h"
#include "agent/AgentTools.h"
#include "agent/ToolJSON.h"
#include "agent/ToolTable.h"
#include "editor/MontageFixture.h"

namespace pelmora::testing {

struct ToolResult {
    bool isError = false;
    std::string text;  // a text answer or the failure's message
    Json json;         // a JSON answer
    ToolOutput::Image image;  // a picture answer
};

class CoreToolTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        AgentTools::bindAppModel(&*app);
    }
    void TearDown() override {
        AgentTools::bindAppModel(nullptr);
        EditorTest::TearDown();
    }

    ToolResult call(const std::string& name, Json arguments = Json::object()) {
        ToolResult result;
        const AgentTool* tool = AgentTools::findTool(name);
        if (!tool) {
            ADD_FAILURE() << "no tool " << name;
            return result;
        }
        auto outcome = runTask(AgentTools::callTool(*tool, std::move(arguments)));
        if (outcome.failed()) {
            result.isError = true;
            result.text = AgentTools::describeFailure(outcome.error());
            return result;
        }
        const ToolOutput output = outcome.get();
        if (auto* text = std::get_if<ToolOutput::Text>(&output.value))
            result.text = text->text;
        else if (auto* json = std::get_if<ToolOutput::JsonValue>(&output.value))
            result.json = json->value;
        else if (auto* image = std::get_if<ToolOutput::Image>(&output.value))
            result.image = *image;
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
