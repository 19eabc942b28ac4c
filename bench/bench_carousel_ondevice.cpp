// The carousel writer on the on-device chat models: a 7-slide carousel from a one-paragraph
// brief, for each served model (the hub's cache holds them after their first use). Counters:
// "tokens_per_s" (answer tokens over the decoding time), "first_token_s" (from the request to
// the first answer token, the prompt read), "tokens", "peak_rss_mb" (the process's peak
// resident memory after the run, weights included). The goal with the default model on 2 cores
// (taskset -c 0,1): at most 45 s. With PELMORA_CAROUSEL_QUALITY set, each model writes the
// quality briefs instead and prints whether each carousel passes the checks below.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/CarouselWriter.h"
#include "cloud/OnDeviceChat.h"
#include "cloud/WritingModelChoice.h"
#include "platform/ml/chat/ChatModel.h"
#include "platform/ml/chat/JsonSchemaGrammar.h"
#include "platform/ml/hub/ModelHub.h"

namespace {

using namespace pelmora;
namespace cw = CarouselWriter;

const char* kBrief =
    "Most people who start running quit within a month, not because running is hard but "
    "because they start too fast, skip rest days, buy the wrong shoes, ignore sleep and never "
    "warm up. A few small habits make the first weeks feel good instead of painful.";

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int words(const std::string& s) {
    std::istringstream in(s);
    int n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

// The answer of one conversation with the writer's own request, schema and options.
ml::ChatAnswer write(const ml::ChatModel& model, const cw::Brief& brief) {
    const nlohmann::json schema = cw::onDeviceSchema(brief);
    const ml::JsonSchemaGrammar grammar(withLengthCaps(schema));
    ml::ChatOptions options;
    options.grammar = &grammar;
    return model.answer({{"system", cw::instructions(brief)},
                         {"user", requestWithSchema(cw::prompt(brief, cw::sourceBudgets(brief).front()), schema)}},
                        options);
}

std::shared_ptr<const ml::ChatModel> load(const std::string& repo) {
    return ml::ChatModel::load(ml::ensureModelFiles(repo, ml::chatCheckpointFiles()));
}

void BM_CarouselOnDevice(benchmark::State& state) {
    const WritingModelOption& option = writingModelOptions()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(option.repo);
    const std::shared_ptr<const ml::ChatModel> model = load(option.repo);
    const cw::Brief brief{.subject = "Habits that keep new runners going", .source = kBrief,
                          .slides = 7};
    ml::ChatAnswer last;
    for (auto _ : state) last = write(*model, brief);
    const double decoding = (last.total - last.firstToken).count();
    state.counters["tokens"] = last.tokens;
    state.counters["prompt_tokens"] = last.promptTokens;
    state.counters["first_token_s"] = last.firstToken.count();
    state.counters["total_s"] = last.total.count();
    state.counters["tokens_per_s"] = decoding > 0 ? (last.tokens - 1) / decoding : 0;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
    std::fprintf(stderr, "%s\n%s\n", option.repo, last.text.c_str());
}
BENCHMARK(BM_CarouselOnDevice)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);

// Each point's title 2 to 6 words, the subject's main word in the hook or the points, no two
// points alike.
void BM_CarouselQuality(benchmark::State& state) {
    const WritingModelOption& option = writingModelOptions()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(option.repo);
    const std::shared_ptr<const ml::ChatModel> model = load(option.repo);
    struct QualityBrief {
        const char* subject;
        const char* mainWord;
    };
    const std::vector<QualityBrief> briefs = {{"5 mistakes new runners make", "run"},
                                              {"4 ways to keep houseplants alive", "plant"},
                                              {"3 habits for saving money every month", "money"}};
    int passed = 0;
    for (auto _ : state) {
        passed = 0;
        for (const QualityBrief& q : briefs) {
            const cw::Brief brief{.subject = q.subject,
                                  .slides = cw::detectSlideCount(q.subject).value_or(7)};
            const ml::ChatAnswer answer = write(*model, brief);
            const nlohmann::json content = nlohmann::json::parse(answer.text);
            bool titles = true, mentions = lower(content["hook"].get<std::string>()).find(q.mainWord) !=
                                           std::string::npos;
            std::set<std::string> seen;
            bool distinct = true;
            for (const auto& p : content["points"]) {
                const std::string title = p["title"].get<std::string>();
                const int n = words(title);
                titles = titles && n >= 2 && n <= 6;
                const std::string both = lower(title + " " + p["text"].get<std::string>());
                mentions = mentions || both.find(q.mainWord) != std::string::npos;
                distinct = seen.insert(lower(title)).second && distinct;
            }
            const bool ok = titles && mentions && distinct;
            passed += ok ? 1 : 0;
            std::fprintf(stderr, "%s | %s | titles %s, main word %s, distinct %s\n%s\n", option.repo,
                         q.subject, titles ? "ok" : "NO", mentions ? "ok" : "NO",
                         distinct ? "ok" : "NO", answer.text.c_str());
        }
    }
    state.counters["briefs_passed"] = passed;
}
BENCHMARK(BM_CarouselQuality)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
