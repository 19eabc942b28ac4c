#include "platform/vision/TextRecognizer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <dlfcn.h>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace pelmora::TextRecognizer {

namespace {

struct EngineEnd {
    void operator()(tesseract::TessBaseAPI* api) const {
        api->End();
        delete api;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineEnd>;

// The engine splits each line over OpenMP threads of its own. Callers already read one picture
// per core, and the engine's threads on top of theirs crowd the machine many times over (a
// line then waits on spinning threads): every OpenMP region runs on its caller's thread alone.
// The runtime is the engine's, so it is looked up rather than linked.
void keepEngineOnCallingThread() {
    static std::once_flag once;
    std::call_once(once, [] {
        using SetLevels = void (*)(int);
        if (auto set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
            set(0);
    });
}

// Idle engines per set of models, shared by all threads: an engine serves one caller at a time,
// and starting one reads its models from disk. The pool is freed by an exit handler registered
// after the first engine started, so it runs before the engine library tears down the model
// caches the engines still hold (a pool owned by worker threads outlives that tear-down whenever
// a thread is still alive at exit, and the models leak).
class EnginePool {
public:
    static EnginePool& shared() {
        static auto* pool = new EnginePool;
        return *pool;
    }

    Engine take(const std::string& models) {
        {
            std::lock_guard lock(mutex_);
            if (auto found = idle_.find(models); found != idle_.end() && !found->second.empty()) {
                Engine engine = std::move(found->second.back());
                found->second.pop_back();
                return engine;
            }
        }
        keepEngineOnCallingThread();
        Engine made(new tesseract::TessBaseAPI);
        // The dictionaries are read at start-up only: without them no word is corrected.
        const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
        const std::vector<std::string> values{"0", "0"};
        if (made->Init(nullptr, models.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                       &values, false) != 0)
            return nullptr;
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit([] { shared().freeIdle(); }); });
        return made;
    }

    void giveBack(const std::string& models, Engine engine) {
        std::lock_guard lock(mutex_);
        idle_[models].push_back(std::move(engine));
    }

    // Ends idle engines beyond `keep` per set of models (outside the lock: ending one frees
    // its models, which takes a while).
    void releaseIdle(std::size_t keep) {
        std::vector<Engine> ended;
        {
            std::lock_guard lock(mutex_);
            for (auto& [models, engines] : idle_) {
                while (engines.size() > keep) {
                    ended.push_back(std::move(engines.back()));
                    engines.pop_back();
                }
            }
        }
    }

    std::size_t idleCount() {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& entry : idle_) n += entry.second.size();
        return n;
    }

private:
    void freeIdle() {
        std::lock_guard lock(mutex_);
        idle_.clear();
    }

    std::mutex mutex_;
    std::map<std::string, std::vector<Engine>> idle_;
};

// An engine taken from the pool for one picture, given back when the reading ends.
class EngineLease {
public:
    explicit EngineLease(std::string models)
        : models_(std::move(models)), engine_(EnginePool::shared().take(models_)) {}
    ~EngineLease() {
        if (engine_) EnginePool::shared().giveBack(models_, std::move(engine_));
    }
    EngineLease(const EngineLease&) = delete;
    EngineLease& operator=(const EngineLease&) = delete;

    tesseract::TessBaseAPI* get() const { return engine_.get(); }

private:
    std::string models_;
    Engine engine_;
};

std::string withoutLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> modelForLanguage(const std::string& tag) {
    const std::string language = tag.substr(0, tag.find_first_of("-_"));
    static const std::map<std::string, std::string> models{
        {"en", "eng"}, {"fr", "fra"}, {"ja", "jpn"}};
    if (auto found = models.find(language); found != models.end()) return found->second;
    return std::nullopt;
}

std::optional<std::vector<Observation>> recognizeText(const QImage& picture,
                                                      const std::vector<std::string>& languages) {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1 || languages.empty())
        return std::nullopt;
    std::string models;
    for (const std::string& tag : languages) {
        const std::optional<std::string> model = modelForLanguage(tag);
        if (!model) return std::nullopt;
        if (!models.empty()) models += '+';
        models += *model;
    }
    const EngineLease lease(models);
    tesseract::TessBaseAPI* api = lease.get();
    if (!api) return std::nullopt;

    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return std::nullopt;
    const double width = rgb.width();
    const double height = rgb.height();
    api->SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return std::nullopt;
    }

    std::vector<Observation> lines;
    std::unique_ptr<tesseract::ResultIterator> line(api->GetIterator());
    if (line) {
        do {
            const std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text) continue;
            std::string read = withoutLineEnds(text.get());
            if (read.empty()) continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            Observation observation;
            const float confidence =
                std::clamp(line->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
            observation.candidates.push_back({std::move(read), confidence});
            observation.box = {left / width, 1 - bottom / height, (right - left) / width,
                               (bottom - top) / height};
            lines.push_back(std::move(observation));
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return lines;
}

void releaseIdleEngines(std::size_t keep) {
    EnginePool::shared().releaseIdle(keep);
}

std::size_t idleEngineCount() {
    return EnginePool::shared().idleCount();
}

}  // namespace pelmora::TextRecognizer
