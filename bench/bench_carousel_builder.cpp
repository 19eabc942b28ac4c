// The carousel page builder: ten slides laid out in each look (portrait), as the carousel sheet
// starts every preview and the agent's make_carousel makes its pages, on one core. Target: under
// 40 ms per carousel. Beside it, one fitting of a long title, with the sizes it measured.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QThreadPool>

#include "templates/Carousel.h"

namespace pelmora {
namespace {

// Both benchmarks call this before any text is measured. The static application is built on the
// first call only, and argc and argv are static too because QGuiApplication keeps references to
// them for as long as it lives.
void ensureCarouselApplication() {
    static int argc = 1;
    static char name[] = "bench_carousel_builder";
    static char* argv[] = {name, nullptr};
    // A platform chosen in the environment wins. The default must be set before the constructor
    // below, which reads the variable.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    // Work queued on the global pool runs one task at a time, which keeps the timing comparable
    // between machines with different core counts.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

// One opening slide, eight points and one closing slide make ten. The fifth point's title is much
// longer than the others, so the set covers short titles and one that needs far more room.
std::vector<CarouselScript::Slide> tenSlides() {
    std::vector<CarouselScript::Slide> slides;
    slides.push_back({Uuid::random(), "Seven habits that quietly change the way you work",
                      "What each one does, and how to start it this week."});
    const char* titles[] = {"Plan the night before", "Batch the small things",
                            "One screen, one task", "Walk before you decide",
                            "Say no to the third meeting of the day and keep the afternoon",
                            "Write it down", "Close the loops", "Rest on purpose"};
    for (const char* title : titles)
        slides.push_back({Uuid::random(), title,
                          "Ten minutes at the end of the day saves an hour of wondering tomorrow."});
    slides.push_back({Uuid::random(), "Follow for part two", "Save this post to come back to it."});
    return slides;
}

void BM_MakeCarousel(benchmark::State& state) {
    ensureCarouselApplication();
    // The benchmark argument is used directly as an index, so DenseRange(0, 3) below relies on at
    // least four looks. A fifth would go unmeasured until that range grows.
    const CarouselLook look = allCases<CarouselLook>()[static_cast<std::size_t>(state.range(0))];
    CarouselBrand brand;
    brand.handle = "@pelmora";
    brand.colors = {RGBA{0.1, 0.3, 0.8, 1}, RGBA{0.95, 0.6, 0.1, 1}};
    const std::vector<CarouselPhoto> photos = {{Uuid::random(), {1600, 1200}}};
    const std::vector<CarouselScript::Slide> slides = tenSlides();
    std::size_t layers = 0;
    for (auto _ : state) {
        const std::vector<Design> pages =
            Carousel::makeProject(slides, look, CarouselShape::portrait, brand, photos);
        // Starting from zero in each iteration makes the counter show the layers of one carousel,
        // not a sum over the whole run.
        layers = 0;
        for (const Design& page : pages) layers += page.layers.size();
        benchmark::DoNotOptimize(pages);
    }
    state.SetLabel(std::string(getRawValue(look)));
    state.counters["layers"] = static_cast<double>(layers);
}
BENCHMARK(BM_MakeCarousel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_FitLongTitle(benchmark::State& state) {
    ensureCarouselApplication();
    const TextStyle style = Carousel::makeStyle("Avenir Next", FontWeight::heavy, 106,
                                                RGBA{0, 0, 0, 1}, -0.01, 1.02);
    const std::string title =
        "Say no to the third meeting of the day and keep the whole afternoon for the work that "
        "matters most to you";
    int steps = 0;
    for (auto _ : state) {
        const Carousel::FittedText fitted = Carousel::fitText(title, style, 912, 500, 56);
        // Overwritten each time, so the counter reports the steps of a single fitting.
        steps = fitted.steps;
        benchmark::DoNotOptimize(fitted);
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_FitLongTitle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
