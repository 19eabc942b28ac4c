// The carousel writer on the real on-device model: the smallest chat checkpoint the hub serves,
// fetched once per machine (the fixture hub_test_models).

#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/CarouselTaskRun.h"
#include "cloud/CarouselWriter.h"
#include "cloud/OnDeviceChat.h"
#include "platform/ml/BpeTokenizer.h"
#include "platform/ml/ModelConfig.h"
#include "platform/ml/chat/ChatModel.h"
#include "platform/ml/hub/ModelHub.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

namespace cw = CarouselWriter;
using nlohmann::json;

constexpr const char* kSmallModel = "HuggingFaceTB/SmolLM2-135M-Instruct";

std::shared_ptr<OnDeviceLanguageModel> smallModel(int contextLimit = 0) {
    EXPECT_TRUE(ml::localModelFiles(kSmallModel, ml::chatCheckpointFiles()))
        << kSmallModel << " is not in the model cache: run the test hub_test_models while online";
    return makeOnDeviceChatModel({.repo = kSmallModel, .contextLimit = contextLimit, .fetch = false});
}

class InstalledModel {
public:
    explicit InstalledModel(std::shared_ptr<OnDeviceLanguageModel> model) {
        installOnDeviceModel(std::move(model));
    }
    ~InstalledModel() { installOnDeviceModel(nullptr); }
};

// A write on 2 cores under the address sanitizer takes a minute or more: the waits are long.
constexpr std::chrono::minutes kWriteLimit{10};

template <class T>
TaskResult<T> run(Task<T> task, std::shared_ptr<Cancellation> cancellation = {}) {
    std::optional<TaskResult<T>> result;
    startTask(std::move(task),
              std::function<void(TaskResult<T>)>([&](TaskResult<T> r) { result = std::move(r); }),
              std::move(cancellation));
    EXPECT_TRUE(testing::runEventsUntil([&] { return result.has_value(); }, kWriteLimit));
    if (!result) throw std::runtime_error("the write didn't end");
    return std::move(*result);
}

// The raw answer of one conversation, as the writer asks for it.
json answer(OnDeviceLanguageModel& model, const cw::Brief& brief) {
    std::shared_ptr<OnDeviceConversation> conversation =
        model.startConversation(cw::instructions(brief));
    TaskResult<json> result = run(conversation->respond(
        cw::prompt(brief, cw::sourceBudgets(brief).front()), cw::onDeviceSchema(brief), true, {}));
    EXPECT_EQ(testing::thrownText(result), "");
    return result.failed() ? json() : result.get();
}

// Whatever the model writes, the answer is the schema's: every key, exactly the points asked
// for, 4 to 6 hashtags that are single lowercase words.
void expectSchemasShapeAndCounts(int slides) {
    const std::shared_ptr<OnDeviceLanguageModel> model = smallModel();
    const cw::Brief brief{.subject = "Habits that help you sleep better", .slides = slides};
    const json content = answer(*model, brief);
    ASSERT_TRUE(content.is_object()) << content.dump();
    for (const char* key : {"hook", "promise", "callToAction", "caption"})
        EXPECT_TRUE(content[key].is_string()) << key;
    ASSERT_TRUE(content["points"].is_array());
    EXPECT_EQ(content["points"].size(), static_cast<std::size_t>(brief.points()));
    for (const json& point : content["points"]) {
        EXPECT_TRUE(point["title"].is_string());
        EXPECT_TRUE(point["text"].is_string());
    }
    const json& tags = content["hashtags"];
    ASSERT_TRUE(tags.is_array());
    EXPECT_GE(tags.size(), 4u);
    EXPECT_LE(tags.size(), 6u);
    // Lowercase letters and digits only (the ASCII ones here, or letters of other scripts).
    for (const json& tag : tags) {
        ASSERT_TRUE(tag.is_string());
        const std::string text = tag.get<std::string>();
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b >= 0x80;
        })) << tag;
    }
}

// One case a size, so that each runs in a process of its own beside the others.
TEST(CarouselOfSlides, Three) { expectSchemasShapeAndCounts(3); }
TEST(CarouselOfSlides, Five) { expectSchemasShapeAndCounts(5); }
TEST(CarouselOfSlides, Eight) { expectSchemasShapeAndCounts(8); }

// A page that doesn't fit the context is cut to the next budget, then left out.
TEST(OnDeviceChat, LongSourceWalksTheBudgetLadder) {
    std::string page;
    for (int i = 0; page.size() < 6000; ++i)
        page += "Runners who train " + std::to_string(i * 7919 % 100000) + " metres a week. ";
    const cw::Brief withPage{.subject = "3 mistakes new runners make", .source = page, .slides = 3};
    const cw::Brief withoutPage{.subject = "3 mistakes new runners make", .slides = 3};

    // The request's tokens at each budget, as the model reads them.
    const std::filesystem::path folder = *ml::localModelFiles(kSmallModel, ml::chatCheckpointFiles());
    const ml::BpeTokenizer tokenizer = ml::BpeTokenizer::fromFolder(folder);
    const ml::ChatTemplate format =
        ml::ChatTemplate::fromConfig(ml::ModelConfig::load(folder / "tokenizer_config.json"));
    const auto needed = [&](const cw::Brief& brief, std::size_t budget) {
        const std::string text = format.render(
            {{"system", cw::instructions(brief)},
             {"user", requestWithSchema(cw::prompt(brief, budget), cw::onDeviceSchema(brief))}},
            true);
        return static_cast<int>(tokenizer.encode(text).size()) + 1000;
    };
    ASSERT_GT(needed(withPage, 4500), 1900);
    ASSERT_GT(needed(withPage, 2200), 1900);
    ASSERT_LE(needed(withPage, 0), 1900);
    ASSERT_GT(needed(withoutPage, 0), 1100);

    // Room for the request without its page only: the third budget writes.
    {
        InstalledModel installed(smallModel(1900));
        const auto written = run(cw::writeOnDevice(withPage));
        EXPECT_EQ(testing::thrownText(written), "");
    }
    // Room for nothing: every budget overflows.
    {
        InstalledModel installed(smallModel(1100));
        EXPECT_EQ(testing::thrownText(run(cw::writeOnDevice(withPage))),
                  "This page is too long for the on-device model. Use Claude, or paste the part "
                  "that matters.");
        EXPECT_EQ(testing::thrownText(run(cw::writeOnDevice(withoutPage))),
                  "This subject is too long for the on-device model. Shorten it, or use Claude.");
    }
}

// Cancelled while writing, the write ends with the cancellation alone, and the model is free
// for the next one.
TEST(OnDeviceChat, CancelledWriteEndsAndLeavesTheModelFree) {
    InstalledModel installed(smallModel());
    const cw::Brief brief{.subject = "3 ways to start journaling", .slides = 3};
    const CancelToken cancel = makeCancelToken();
    int tokens = 0;
    const auto result = run(cw::writeOnDevice(brief, [&](int so_far) {
                                             tokens = so_far;
                                             if (so_far >= 5) cancel->cancel();
                                         }),
                                         cancel);
    ASSERT_TRUE(result.failed());
    EXPECT_THROW(std::rethrow_exception(result.error()), TaskCancelled);
    EXPECT_GE(tokens, 5);
    // Free again: a short answer comes (a model still writing refuses as busy).
    const std::shared_ptr<OnDeviceConversation> next = onDeviceModel()->startConversation("Be brief.");
    const auto again = run(
        next->respond("Say hello.", json{{"type", "string"}, {"maximumLength", 8}}, true, {}));
    EXPECT_EQ(testing::thrownText(again), "");
}

// A checkpoint that isn't on this computer, and isn't to be fetched, isn't available.
TEST(OnDeviceChat, MissingCheckpointIsUnavailable) {
    InstalledModel installed(makeOnDeviceChatModel(
        {.repo = "HuggingFaceTB/SmolLM2-1.7B-Instruct-not-here", .fetch = false}));
    EXPECT_FALSE(cw::checkOnDeviceModel().available);
}

}  // namespace
}  // namespace pelmora
