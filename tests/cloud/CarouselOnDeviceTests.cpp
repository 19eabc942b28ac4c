/*
 * Drives the on-device writer with a scripted model and a clock moved by hand, so retries,
 * shrinking source budgets and error messages are checked without real waits. A test queues
 * answers, start launches the write as a task, settle and finish run the event loop, and advancing
 * the clock ends a retry's wait. The scripted model records each request it gets, which is how the
 * tests count attempts and compare prompts. The last test calls the error classification and the
 * budget list directly.
 */
#include <deque>
#include <variant>

#include "cloud/CarouselTaskRun.h"
#include "cloud/CarouselWriter.h"
#include "cloud/OnDeviceModel.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

namespace cw = CarouselWriter;
using nlohmann::json;
using testing::thrownText;
using testing::runEventsUntil;
using Kind = OnDeviceModelError::Kind;
using Availability = OnDeviceLanguageModel::Availability;

// These messages are compared whole, so a change of wording in the writer needs the same change
// here.
const std::string kBusy =
    "The on-device writing model can't run right now: this computer is busy or short on memory. "
    "Close an app or two and try again, or use Claude or your own text.";
const std::string kPageTooLong =
    "This page is too long for the on-device model. Use Claude, or paste the part that matters.";
const std::string kSubjectTooLong =
    "This subject is too long for the on-device model. Shorten it, or use Claude.";
const std::string kUnavailable = "The on-device writing model isn't available on this computer.";

// Builds a complete answer that still needs tidying: lower-case starts, no full stop after the
// caption, and a hashtag written "#A". With 5 points it makes 7 slides, since the hook comes
// before the points and the call to action after them.
json carousel(int points) {
    json list = json::array();
    for (int i = 1; i <= points; ++i)
        list.push_back(
            {{"title", "point " + std::to_string(i)}, {"text", "say " + std::to_string(i)}});
    return {{"hook", "a hook"},
            {"promise", "a promise"},
            {"points", list},
            {"callToAction", "try it"},
            {"caption", "two sentences"},
            {"hashtags", json::array({"#A", "b", "c", "d", "e", "f"})}};
}

// A model whose answers the test writes: each request takes the next answer (content, or an
// error to throw), and every request is kept.
class ScriptedModel : public OnDeviceLanguageModel,
                      public std::enable_shared_from_this<ScriptedModel> {
public:
    using Answer = std::variant<json, std::exception_ptr>;
    // One recorded call. The instructions and the number come from the conversation it was made
    // through, and numbers start at 1.
    struct Request {
        std::string instructions;
        std::string prompt;
        json schema;
        bool includeSchema = false;
        OnDeviceGenerationOptions options;
        int conversation = 0;
    };

    // Read again at each availability call, so a test can change it between two writes.
    Availability state = Availability::available;
    std::vector<std::string> languages = {"en", "fr"};
    // Taken from the front, one for each request. A request that finds the queue empty fails with
    // "no answer scripted".
    std::deque<Answer> answers;
    std::vector<Request> requests;
    int conversations = 0;

    Availability availability() const override { return state; }
    bool supportsLanguage(const std::string& code) const override {
        return std::find(languages.begin(), languages.end(), code) != languages.end();
    }
    // shared_from_this needs the model to be owned by a shared_ptr, as it is in the fixture. The
    // conversation then keeps the model alive for as long as it exists itself.
    std::shared_ptr<OnDeviceConversation> startConversation(std::string instructions) override {
        return std::make_shared<Conversation>(shared_from_this(), std::move(instructions),
                                              ++conversations);
    }

private:
    class Conversation : public OnDeviceConversation {
    public:
        Conversation(std::shared_ptr<ScriptedModel> model, std::string instructions, int number)
            : model_(std::move(model)), instructions_(std::move(instructions)), number_(number) {}
        Task<json> respond(std::string request, json schema, bool includeSchema,
                           OnDeviceGenerationOptions options) override {
            // Recorded before an answer is chosen, so requests that fail are counted too.
            model_->requests.push_back({instructions_, std::move(request), std::move(schema),
                                        includeSchema, options, number_});
            if (model_->answers.empty()) throw std::runtime_error("no answer scripted");
            // The answer leaves the queue before it can throw, so a retry gets the next one and
            // not the same error again.
            Answer next = std::move(model_->answers.front());
            model_->answers.pop_front();
            // The co_return below makes this function a coroutine, so the exception goes to the
            // task's promise and not straight to whoever called respond.
            if (auto* error = std::get_if<std::exception_ptr>(&next))
                std::rethrow_exception(*error);
            co_return std::get<json>(next);
        }

    private:
        std::shared_ptr<ScriptedModel> model_;
        std::string instructions_;
        int number_;
    };
};

std::exception_ptr modelError(Kind kind, const std::string& text = "model error") {
    return std::make_exception_ptr(OnDeviceModelError(kind, text));
}

class CarouselOnDevice : public ::testing::Test {
protected:
    // The model is installed outside the fixture, so TearDown has to remove it, or a later test
    // would still find this one.
    void SetUp() override { installOnDeviceModel(model); }
    void TearDown() override { installOnDeviceModel(nullptr); }

    // Starts the write; the test moves the clock and reads the outcome.
    void start(cw::Brief brief) {
        // The callback writes into the fixture's result. A test that starts several writes must
        // reset result before each one, or finish would return at once with the earlier outcome.
        startTask(cw::writeOnDevice(std::move(brief), clock),
                  std::function<void(TaskResult<CarouselScript>)>(
                      [this](TaskResult<CarouselScript> r) { result = std::move(r); }),
                  cancel);
    }
    // Lets queued work run until the model has had `count` requests or the write ended.
    void settle(std::size_t count) {
        // The count is a total since requests was last cleared, not a number of new requests. A
        // finished write also ends the wait, because no further request would come.
        EXPECT_TRUE(runEventsUntil([&] { return model->requests.size() >= count || result; }));
    }
    // Moves the clock past each retry's wait until the write ends.
    void waitOutRetries() {
        // Three attempts have two waits between them, and one round may pass before the first
        // request is made, so four rounds are enough. The bound also stops a write that never ends
        // from looping here.
        for (int i = 0; i < 4 && !result; ++i) {
            // Read before the clock moves, since the retry may make its request while the clock is
            // being advanced.
            const std::size_t asked = model->requests.size();
            clock.advanceSeconds(2);
            settle(asked + 1);
        }
    }
    // Gives the text of the failure, or an empty string when the write succeeded. It doesn't move
    // the clock, so a write still waiting for a retry has to be let go first.
    std::string finish() {
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return result ? thrownText(*result) : "unfinished";
    }

    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    ManualScheduler clock;
    CancelToken cancel = makeCancelToken();
    std::optional<TaskResult<CarouselScript>> result;
    // The source is longer than the largest budget, 4500, so no budget covers all of it. Seven
    // slides ask for 5 points.
    const cw::Brief withSource{
        .subject = "5 ways to edit", .source = std::string(6000, 's'), .slides = 7};
};

// A plain test without the fixture, whose SetUp would install a model.
TEST(CarouselOnDeviceModel, WithoutAModelNothingIsAsked) {
    installOnDeviceModel(nullptr);
    EXPECT_EQ(cw::checkOnDeviceModel(), (cw::OnDeviceCheck{false, kUnavailable}));
    ManualScheduler clock;
    auto result = testing::runTask(cw::writeOnDevice({.subject = "s"}, clock));
    EXPECT_EQ(thrownText(result), kUnavailable);
}

TEST_F(CarouselOnDevice, AvailabilityReasons) {
    struct Case {
        Availability state;
        cw::OnDeviceCheck check;
    };
    const Case cases[] = {
        {Availability::available, {true, ""}},
        {Availability::deviceNotEligible,
         {false, "This computer can't run the on-device writing model."}},
        {Availability::notEnabled,
         {false, "Turn on the on-device writing model in Settings to write on this computer."}},
        {Availability::modelNotReady,
         {false, "The on-device writing model is still downloading. Try again in a few minutes."}},
        {Availability::other, {false, kUnavailable}},
    };
    for (const Case& c : cases) {
        model->state = c.state;
        EXPECT_EQ(cw::checkOnDeviceModel(), c.check);
        // With an available model the write would go on to ask for an answer, and none is scripted
        // here.
        if (c.check.available) continue;
        result.reset();
        start({.subject = "s"});
        EXPECT_EQ(finish(), c.check.reason);
    }
    // Counted over all the cases together: an unavailable model is refused before any conversation
    // starts.
    EXPECT_EQ(model->conversations, 0);
}

TEST_F(CarouselOnDevice, ALanguageTheModelDoesntWrite) {
    // The scripted model knows "en" and "fr" only, so "ja" is turned down before a conversation
    // starts, and the message names the language in words.
    start({.subject = "s", .language = "ja"});
    EXPECT_EQ(finish(),
              "The on-device model doesn't write Japanese yet. Use Claude, or your own text.");
    EXPECT_EQ(model->conversations, 0);
}

TEST_F(CarouselOnDevice, WritesWithTheSchemaAndOptions) {
    model->answers.push_back(carousel(5));
    start(withSource);
    EXPECT_EQ(finish(), "");
    const CarouselScript script = result->get();
    ASSERT_EQ(script.slides.size(), 7u);
    // The raw answer said "a hook", "two sentences" and "#A". The script has capitals at the
    // start, a full stop after the caption, and hashtags in lower case without the sign.
    EXPECT_EQ(script.slides.front().title, "A hook");
    EXPECT_EQ(script.slides.back().title, "Try it");
    EXPECT_EQ(script.caption, "Two sentences.");
    EXPECT_EQ(script.hashtags, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

    ASSERT_EQ(model->requests.size(), 1u);
    const auto& r = model->requests[0];
    EXPECT_EQ(r.instructions, cw::instructions(withSource));
    EXPECT_EQ(r.prompt, cw::prompt(withSource, 4500));
    EXPECT_TRUE(r.includeSchema);
    EXPECT_EQ(r.options.temperature, 0.35);
    EXPECT_EQ(r.options.maximumResponseTokens, 1000);
    // The properties are an array and not an object, so their order is part of the schema and the
    // indexes below depend on it.
    const json& properties = r.schema["properties"];
    std::vector<std::string> names;
    for (const json& p : properties) names.push_back(p["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"hook", "promise", "points", "callToAction",
                                               "caption", "hashtags"}));
    EXPECT_EQ(r.schema["name"], "Carousel");
    // Equal bounds fix the count: 7 slides less the first and the last leave 5 points.
    EXPECT_EQ(properties[2]["schema"]["minimumElements"], 5);
    EXPECT_EQ(properties[2]["schema"]["maximumElements"], 5);
    EXPECT_EQ(properties[2]["schema"]["items"]["name"], "Point");
    EXPECT_EQ(properties[5]["schema"]["minimumElements"], 4);
    EXPECT_EQ(properties[5]["schema"]["maximumElements"], 6);
    EXPECT_EQ(properties[0]["description"],
              "Slide 1. A line that stops the scroll: a number, a mistake, a promise or a "
              "question. 4 to 9 words.");
}

TEST_F(CarouselOnDevice, OverflowLadderEndsInThePageMessage) {
    // One overflow for each budget: 4500, 2200, then 0. After the attempt with budget 0 there is
    // nothing left to shorten, so the write ends with the message.
    for (int i = 0; i < 3; ++i) model->answers.push_back(modelError(Kind::contextSizeExceeded));
    start(withSource);
    EXPECT_EQ(finish(), kPageTooLong);
    ASSERT_EQ(model->requests.size(), 3u);
    EXPECT_EQ(model->requests[0].prompt, cw::prompt(withSource, 4500));
    EXPECT_EQ(model->requests[1].prompt, cw::prompt(withSource, 2200));
    EXPECT_EQ(model->requests[2].prompt, cw::prompt(withSource, 0));
    // Each attempt in a new conversation, and no wait between them.
    EXPECT_EQ(model->conversations, 3);
    EXPECT_EQ(clock.countPending(), 0u);
}

TEST_F(CarouselOnDevice, OverflowWithoutSourceIsTheSubjectMessage) {
    // A source of white space counts as none. The only budget is then 0, so the first overflow is
    // final and the message speaks of the subject instead of the page.
    model->answers.push_back(modelError(Kind::contextSizeExceeded));
    start({.subject = "a long subject", .source = " \n "});
    EXPECT_EQ(finish(), kSubjectTooLong);
    EXPECT_EQ(model->requests.size(), 1u);
}

TEST_F(CarouselOnDevice, BusyThreeTimesWaitsTwiceOnTheClock) {
    for (int i = 0; i < 3; ++i) model->answers.push_back(modelError(Kind::rateLimited));
    start({.subject = "s"});
    settle(1);
    EXPECT_EQ(model->requests.size(), 1u);
    // Just short of the 2 second wait. Running the events gives a retry that woke too early the
    // chance to make its request before the count is checked.
    clock.advanceSeconds(1.9);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->requests.size(), 1u);
    clock.advanceSeconds(0.1);
    settle(2);
    EXPECT_EQ(model->requests.size(), 2u);
    // This lets the third attempt run. It is the last one, so its failure ends the write without
    // another wait.
    clock.advanceSeconds(2);
    EXPECT_EQ(finish(), kBusy);
    EXPECT_EQ(model->requests.size(), 3u);
    EXPECT_EQ(model->conversations, 3);
}

TEST_F(CarouselOnDevice, AnAnswerOnTheSecondAttempt) {
    model->answers.push_back(modelError(Kind::concurrentRequests));
    model->answers.push_back(carousel(5));
    start({.subject = "s", .slides = 7});
    // The first request must have been made before the clock moves, or the 2 seconds could pass
    // before the wait has begun.
    settle(1);
    clock.advanceSeconds(2);
    EXPECT_EQ(finish(), "");
    EXPECT_EQ(result->get().slides.size(), 7u);
    EXPECT_EQ(model->requests.size(), 2u);
}

TEST_F(CarouselOnDevice, AtMostFiveRequestsWithASource) {
    // Budgets and busy retries are counted apart: a busy retry keeps the budget.
    model->answers = {modelError(Kind::contextSizeExceeded), modelError(Kind::timeout),
                      modelError(Kind::contextSizeExceeded), modelError(Kind::rateLimited),
                      modelError(Kind::rateLimited),         carousel(5)};
    // Overflow at 4500 moves to 2200. The timeout there is the first busy answer and repeats 2200,
    // and the next overflow moves to 0. The two rate limits are the second and third busy answers,
    // so the write ends after 5 requests and the carousel is never asked for.
    start(withSource);
    waitOutRetries();
    EXPECT_EQ(finish(), kBusy);
    ASSERT_EQ(model->requests.size(), 5u);
    const std::size_t budgets[] = {4500, 2200, 2200, 0, 0};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(model->requests[i].prompt, cw::prompt(withSource, budgets[i])) << i;
}

TEST_F(CarouselOnDevice, MessagesOfEachKind) {
    struct Case {
        std::vector<ScriptedModel::Answer> answers;
        std::string message;
    };
    // Kinds that end the write at once have one answer, and those that are tried again have three.
    // With too few, "no answer scripted" would become the failure. An answer that lacks a field is
    // tried again like a model error.
    const Case cases[] = {
        {{modelError(Kind::guardrailViolation)},
         "The on-device model declined this subject. Try other words, Claude, or your own text."},
        {{modelError(Kind::refusal)},
         "The on-device model declined this subject. Try other words, Claude, or your own text."},
        {{modelError(Kind::unsupportedLanguageOrLocale)},
         "The on-device model doesn't write French yet. Use Claude, or your own text."},
        {{modelError(Kind::assetsUnavailable), modelError(Kind::assetsUnavailable),
          modelError(Kind::assetsUnavailable)},
         "This computer couldn't write this one. Its model is still downloading."},
        {{json{{"hook", "only"}}, json{{"hook", "only"}}, json{{"hook", "only"}}},
         "This computer couldn't write this one. The answer has no \"points\"."},
    };
    for (const Case& c : cases) {
        model->answers.assign(c.answers.begin(), c.answers.end());
        model->requests.clear();
        result.reset();
        // French is on the model's list, so the check before the write passes and the language
        // message can come only from the model's own error.
        start({.subject = "s", .language = "fr"});
        waitOutRetries();
        EXPECT_EQ(finish(), c.message);
    }
}

TEST_F(CarouselOnDevice, CancellingTheWaitEndsTheWrite) {
    model->answers.push_back(modelError(Kind::rateLimited));
    start({.subject = "s"});
    settle(1);
    // The clock is never moved here, so only the cancellation can end the wait.
    cancel->cancel();
    EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result && result->failed());
    // The outcome is TaskCancelled itself and not one of the writer's messages, so a caller can
    // tell a cancelled write from a failed one.
    EXPECT_THROW(std::rethrow_exception(result->error()), TaskCancelled);
    EXPECT_EQ(model->requests.size(), 1u);
}

TEST(CarouselOnDeviceRules, ClassifiesModelErrors) {
    using C = cw::ModelErrorClass;
    using K = C::Kind;
    struct Case {
        std::exception_ptr error;
        C expected;
    };
    // Model errors are sorted by kind and the rest by text. A system error's second string is
    // searched for "MemoryPressure" with case respected, so "memorypressure" stays a message and
    // shows the first string. In the ordinary exception, "TRY AGAIN LATER" counts as busy even in
    // capitals.
    const Case cases[] = {
        {modelError(Kind::contextSizeExceeded), {K::contextTooLong, ""}},
        {modelError(Kind::assetsUnavailable), {K::message, "Its model is still downloading."}},
        {modelError(Kind::guardrailViolation), {K::declined, ""}},
        {modelError(Kind::refusal), {K::declined, ""}},
        {modelError(Kind::unsupportedLanguageOrLocale), {K::unsupportedLanguage, ""}},
        {modelError(Kind::rateLimited), {K::busy, ""}},
        {modelError(Kind::concurrentRequests), {K::busy, ""}},
        {modelError(Kind::timeout), {K::busy, ""}},
        // A model error of another kind is a message, whatever its text.
        {modelError(Kind::other, "MemoryPressure"), {K::message, "MemoryPressure"}},
        {std::make_exception_ptr(OnDeviceSystemError("It failed.", "Domain=x MemoryPressure")),
         {K::busy, ""}},
        {std::make_exception_ptr(OnDeviceSystemError("It failed.", "memorypressure")),
         {K::message, "It failed."}},
        {std::make_exception_ptr(std::runtime_error("The system state changed")), {K::busy, ""}},
        {std::make_exception_ptr(std::runtime_error("Please TRY AGAIN LATER.")), {K::busy, ""}},
        {std::make_exception_ptr(std::runtime_error("boom")), {K::message, "boom"}},
    };
    for (const Case& c : cases) {
        const C got = cw::classifyModelError(c.error);
        EXPECT_EQ(got.kind, c.expected.kind) << c.expected.message;
        EXPECT_EQ(got.message, c.expected.message);
    }
    // The list holds the budgets in the order they are tried, ending with 0, which is an attempt
    // without the source.
    EXPECT_EQ(cw::sourceBudgets({.source = "x"}), (std::vector<std::size_t>{4500, 2200, 0}));
    EXPECT_EQ(cw::sourceBudgets({.source = "\n\t "}), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace pelmora
