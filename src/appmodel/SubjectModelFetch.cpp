#include "appmodel/SubjectModelFetch.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "appmodel/AppModel.h"
#include "platform/core/MainQueue.h"
#include "platform/vision/FirstUseFetch.h"

namespace pelmora {
namespace {

// The process's one download. Its thread reports through the main queue; a cancelled run
// lets its askers go at once and winds down on its own, and whoever asks meanwhile waits for
// the next run.
class SubjectDownload {
public:
    static SubjectDownload& shared() {
        static SubjectDownload fetch;
        return fetch;
    }

    ~SubjectDownload() {
        if (run_) run_->cancel.store(true);
        if (worker_.joinable()) worker_.join();
    }

    bool isFetching() const { return run_ != nullptr && !run_->cancel.load(); }
    bool isBusy() const { return run_ != nullptr; }

    void ask(SubjectModelFetch::Asker asker) {
        asker.show(SubjectModels::downloadingText(run_ && !run_->cancel.load() ? fraction_ : 0));
        askers_.push_back(std::move(asker));
        if (!run_) start();
    }

    // The person stopped it: everyone waiting is answered without the model.
    void cancel() {
        if (!run_ || run_->cancel.load()) return;
        run_->cancel.store(true);
        declined_ = true;
        answerAll();
    }

private:
    struct Run {
        std::atomic<bool> cancel{false};
        // Set by the worker before it reports its end.
        bool failed = false;
    };

    void start() {
        // A second worker only after the first one ended (its end joins it).
        if (worker_.joinable()) worker_.join();
        if (!quitHooked_) {
            quitHooked_ = true;
            if (QCoreApplication* app = QCoreApplication::instance())
                QObject::connect(app, &QCoreApplication::aboutToQuit, [this] {
                    if (run_) run_->cancel.store(true);
                });
        }
        auto run = std::make_shared<Run>();
        run_ = run;
        fraction_ = 0;
        // A still's asker needs the segmenter too; one run fetches what anyone waiting needs.
        SubjectModels::Kind kind = SubjectModels::Kind::frame;
        for (const SubjectModelFetch::Asker& a : askers_)
            if (a.kind == SubjectModels::Kind::still) kind = SubjectModels::Kind::still;
        // The background's first-use fetch keeps off meanwhile: one download at a time.
        FirstUseFetch::setHeld(true);
        worker_ = std::thread([this, run, kind] {
            try {
                SubjectModels::install(
                    kind,
                    [this, run](double fraction) {
                        runOnMain([this, run, fraction] { report(run, fraction); });
                    },
                    &run->cancel);
            } catch (const std::exception&) {
                // No network, no room or cancelled: the classical finder answers.
                run->failed = true;
            }
            runOnMain([this, run] { end(run); });
        });
    }

    void report(const std::shared_ptr<Run>& run, double fraction) {
        if (run != run_ || run->cancel.load()) return;
        fraction_ = fraction;
        const std::string text = SubjectModels::downloadingText(fraction);
        for (const SubjectModelFetch::Asker& a : askers_)
            if (a.owner) a.show(text);
    }

    void end(const std::shared_ptr<Run>& run) {
        if (run != run_) return;
        if (worker_.joinable()) worker_.join();
        run_.reset();
        FirstUseFetch::setHeld(declined_);
        if (run->cancel.load()) {
            // Those who asked while it wound down get a run of their own.
            if (!askers_.empty()) start();
            return;
        }
        if (run->failed) return answerAll();
        // A still's asker who joined a run for frames still lacks the segmenter: another run.
        std::vector<SubjectModelFetch::Asker> lacking;
        for (auto a = askers_.begin(); a != askers_.end();) {
            if (SubjectModels::installed(a->kind)) {
                ++a;
            } else {
                lacking.push_back(std::move(*a));
                a = askers_.erase(a);
            }
        }
        std::vector<SubjectModelFetch::Asker> ready = std::move(askers_);
        askers_ = std::move(lacking);
        if (!askers_.empty()) start();
        answer(std::move(ready));
    }

    void answerAll() {
        std::vector<SubjectModelFetch::Asker> waiting = std::move(askers_);
        askers_.clear();
        answer(std::move(waiting));
    }

    // Every asker whose view is still there gets its view back, then its work runs (which may
    // ask again).
    static void answer(std::vector<SubjectModelFetch::Asker> waiting) {
        for (SubjectModelFetch::Asker& a : waiting) {
            if (!a.owner) {
                if (a.gone) a.gone();
                continue;
            }
            a.restore();
            if (a.owner && a.action) a.action();
        }
    }

    std::vector<SubjectModelFetch::Asker> askers_;
    std::shared_ptr<Run> run_;
    double fraction_ = 0;
    bool declined_ = false;
    bool quitHooked_ = false;
    std::thread worker_;
};

}  // namespace

void SubjectModelFetch::ask(Asker asker) { SubjectDownload::shared().ask(std::move(asker)); }

void SubjectModelFetch::cancel() { SubjectDownload::shared().cancel(); }

bool SubjectModelFetch::isFetching() { return SubjectDownload::shared().isFetching(); }

bool SubjectModelFetch::isBusy() { return SubjectDownload::shared().isBusy(); }

void SubjectModelFetch::throughToast(AppModel& app, QObject* owner, Kind kind, Action action) {
    if (!owner || SubjectModels::installed(kind)) {
        if (action) action();
        return;
    }
    const QPointer<AppModel> model(&app);
    Asker asker;
    asker.kind = kind;
    asker.owner = owner;
    asker.show = [model](const std::string& text) {
        if (model) model->showToast(text, Toast::Style::info);
    };
    asker.restore = [] {};
    asker.action = std::move(action);
    ask(std::move(asker));
}

}  // namespace pelmora
