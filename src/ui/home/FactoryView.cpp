/*
 * Builds the Video Factory screen and keeps it in step with the engine's list of series. The
 * picker, the new-series buttons and the engine's batchesChanged signal lead to follow(), which
 * works out the current series, swaps the form or the introduction card, refreshes the side panel
 * and ends in startPreview(). That method grabs the frame in a task whose callback checks a round
 * number before it touches the screen. A change in the media library skips follow() and goes
 * straight to startPreview().
 */
#include "ui/home/FactoryView.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appmodel/AppModel.h"
#include "factory/FactoryEngine.h"
#include "factory/YouTubeAuth.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/home/FactoryForm.h"
#include "ui/home/FactorySide.h"
#include "ui/home/HomeSectionView.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "video/CompositionStills.h"

namespace pelmora {

FactoryView::FactoryView(AppModel& app, FactoryEngine& engine, YouTubeAuth& youtube, QWidget* parent)
    : QWidget(parent), app_(app), engine_(engine), youtube_(youtube) {
    setObjectName("factoryView");
    frame_ = new QHBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    mainColumn_ = new QVBoxLayout(body);
    mainColumn_->setContentsMargins(36, 36, 36, 36);
    mainColumn_->setSpacing(20);
    // The scroll area takes ownership of body here and turns its background filling on, which is
    // why the fill is switched off after this call and not before.
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    frame_->addWidget(scroll, 1);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(makeLabel(QString::fromUtf8(title), makeHomeTitleFont(), Theme::textPrimary(), body));
    QLabel* sub = makeLabel(QString::fromUtf8(subtitle), makeInterfaceFont(14), Theme::textSecondary(), body);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    header->addLayout(texts, 1);
    picker_ = new QComboBox(body);
    picker_->setObjectName("factorySeriesPicker");
    picker_->setAccessibleName(QStringLiteral("Series"));
    picker_->setFixedWidth(220);
    // activated comes from a choice by the user, not from setCurrentIndex(), so refilling the
    // picker in follow() doesn't lead back into select().
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<Uuid> id = Uuid::parse(picker_->itemData(index).toString().toStdString()))
            select(*id);
    });
    header->addWidget(picker_, 0, Qt::AlignBottom);
    auto* add = new PrimaryButton(QStringLiteral("New series"), body);
    add->setSymbol("plus");
    add->setObjectName("factoryNewSeries");
    connect(add, &QAbstractButton::clicked, this, &FactoryView::newSeries);
    newSeries_ = add;
    header->addWidget(add, 0, Qt::AlignBottom);
    mainColumn_->addLayout(header);
    // The header stays at index 0 and this stretch last; follow() inserts the card or the form at
    // index 1, between the two.
    mainColumn_->addStretch();

    connect(&engine_, &FactoryEngine::batchesChanged, this, &FactoryView::follow);
    connect(&app_.getLibrary(), &MediaLibrary::assetsChanged, this, [this] {
        // A hook that arrives (or goes) changes video #1.
        if (const std::optional<FactoryBatch> batch = selectedBatch()) {
            // The series itself is unchanged when an asset comes or goes, so without this reset
            // startPreview() would find an equal value and return early.
            previewedBatch_.reset();
            startPreview(*batch);
        }
    });
    follow();
}

FactoryView::~FactoryView() = default;

QWidget* FactoryView::makeShared(AppModel& app, QWidget* parent) {
    return new FactoryView(app, FactoryEngine::shared(), YouTubeAuth::shared(), parent);
}

// Returns a copy. An id that is no longer in the list falls back to the first series, but
// selectedID_ keeps it, so the choice holds again if that series returns.
std::optional<FactoryBatch> FactoryView::selectedBatch() const {
    const std::vector<FactoryBatch>& batches = engine_.batches();
    if (batches.empty()) return std::nullopt;
    if (selectedID_) {
        const auto found = std::find_if(batches.begin(), batches.end(),
                                        [&](const FactoryBatch& b) { return b.id == *selectedID_; });
        if (found != batches.end()) return *found;
    }
    return batches.front();
}

void FactoryView::newSeries() {
    const FactoryBatch made = engine_.addBatch();
    selectedID_ = made.id;
    follow();
}

void FactoryView::select(const Uuid& id) {
    selectedID_ = id;
    follow();
}

// A 3 s video gives 1 s and a 9 s one is capped at 1.2 s; the cap takes over from 3.6 s. NaN,
// infinite and negative durations give 0.
double FactoryView::previewTime(double duration) {
    if (!std::isfinite(duration) || duration < 0) return 0;
    return std::min(duration / 3, 1.2);
}

std::optional<Project> FactoryView::makePreviewProject(const FactoryBatch& batch,
                                                       const MediaLibrary& library) {
    if (batch.hookAssetIDs.empty()) return std::nullopt;
    const std::optional<Asset> hook = library.findAsset(batch.hookAssetIDs.front());
    if (!hook) return std::nullopt;
    const std::optional<Asset> outro =
        batch.outroAssetID ? library.findAsset(*batch.outroAssetID) : std::nullopt;
    return FactoryBatch::makeProject(batch, *hook, outro, std::nullopt, 0);
}

Task<std::optional<QImage>> FactoryView::loadPreview(Project video) {
    // Read before the move below, since the arguments of one call have no fixed order of
    // evaluation. The by-value parameter keeps the project alive while the coroutine is suspended.
    const double time = previewTime(video.timeline.computeDuration());
    co_return co_await CompositionBuilder::grabFrame(std::move(video), time, previewSide);
}

void FactoryView::startPreview(const FactoryBatch& batch) {
    if (previewedBatch_ && *previewedBatch_ == batch) return;
    previewedBatch_ = batch;
    // Raised even when there turns out to be no video, so that a grab still running for the
    // previous value can't replace the empty preview.
    const std::uint64_t round = ++previewRound_;
    std::optional<Project> video = makePreviewProject(batch, app_.getLibrary());
    if (!video) {
        preview_.reset();
        if (side_) side_->setPreview(std::nullopt);
        ++previewsShown_;
        emit previewShown();
        return;
    }
    // The view can be destroyed while the task runs; the guarded pointer then reads null and the
    // callback returns.
    QPointer<FactoryView> self(this);
    startTask(loadPreview(std::move(*video)),
              std::function<void(TaskResult<std::optional<QImage>>)>(
                  [self, round](TaskResult<std::optional<QImage>> result) {
                      // A grab started for an older value of the series never shows.
                      if (!self || self->previewRound_ != round) return;
                      // Stays empty when the grab failed, which clears the old picture.
                      // previewedBatch_ still holds this value, so follow() won't try again until
                      // the series or the library changes.
                      std::optional<QImage> picture;
                      if (!result.failed()) picture = std::get<1>(result.outcome);
                      self->preview_ = picture;
                      if (self->side_) self->side_->setPreview(picture);
                      ++self->previewsShown_;
                      emit self->previewShown();
                  }));
}

void FactoryView::follow() {
    const std::vector<FactoryBatch>& batches = engine_.batches();
    const std::optional<FactoryBatch> current = selectedBatch();
    // The picker, with two or more series.
    picker_->blockSignals(true);
    picker_->clear();
    for (const FactoryBatch& batch : batches)
        picker_->addItem(QString::fromStdString(batch.name), QString::fromStdString(batch.id.toString()));
    if (current) picker_->setCurrentIndex(picker_->findData(QString::fromStdString(current->id.toString())));
    picker_->blockSignals(false);
    picker_->setVisible(batches.size() >= 2);

    // Hides at once and deletes later, because follow() can run inside a click on a child of the
    // retired widget, such as the card's own button. The reference needs a QWidget*, so form_ and
    // side_ go through a local copy.
    const auto retire = [](QWidget*& widget) {
        if (!widget) return;
        widget->hide();
        widget->deleteLater();
        widget = nullptr;
    };
    if (!current) {
        if (form_) {
            QWidget* form = form_;
            retire(form);
            form_ = nullptr;
        }
        if (side_) {
            QWidget* side = side_;
            retire(side);
            side_ = nullptr;
        }
        // Forgets the last previewed value and ends its round, so that a running grab can't bring
        // back a picture for a series that is gone.
        previewedBatch_.reset();
        ++previewRound_;
        preview_.reset();
        if (!howItWorks_) {
            auto* card = new FactoryCard(14, this);
            card->setObjectName("factoryHowItWorks");
            auto* column = new QVBoxLayout(card);
            column->setContentsMargins(24, 24, 24, 24);
            column->setSpacing(14);
            auto* label = new QHBoxLayout;
            label->setSpacing(8);
            auto* symbol = new QLabel(card);
            // Painted at 40 by 40 pixels and then given a ratio of 2, so it shows as 20 by 20 with
            // detail for dense screens. The ratio is set after painting, so the coordinates here
            // are plain pixels.
            QPixmap picture(QSize(40, 40));
            picture.fill(Qt::transparent);
            {
                QPainter p(&picture);
                p.setRenderHint(QPainter::Antialiasing);
                drawSymbol(p, "gearshape.2", QRectF(0, 0, 40, 40), Theme::textPrimary());
            }
            picture.setDevicePixelRatio(2);
            symbol->setPixmap(picture);
            label->addWidget(symbol);
            label->addWidget(makeLabel(QStringLiteral("How it works"), makeInterfaceFont(16, QFont::DemiBold),
                                       Theme::textPrimary(), card));
            label->addStretch();
            column->addLayout(label);
            QLabel* steps = makeLabel(
                QStringLiteral("1. Give it a pool of hook clips (for example 40 educational snippets).\n"
                               "2. Pick the ending video that comes back every time (your app demo) and a track.\n"
                               "3. Pelmora makes one video per hook: same rhythm, same text, same ending.\n"
                               "4. Schedule them: 4 a day for 10 days, and YouTube publishes them on its own."),
                makeInterfaceFont(13.5), Theme::textSecondary(), card);
            steps->setWordWrap(true);
            column->addWidget(steps);
            auto* first = new PrimaryButton(QStringLiteral("Create my first series"), card);
            first->setObjectName("factoryFirstSeries");
            connect(first, &QAbstractButton::clicked, this, &FactoryView::newSeries);
            column->addWidget(first, 0, Qt::AlignLeft);
            howItWorks_ = card;
            mainColumn_->insertWidget(1, howItWorks_);
        }
        return;
    }
    retire(howItWorks_);
    // A form for the same series is left as it is, so an engine update doesn't disturb what is
    // being edited; a different id gets a new form.
    if (!form_ || form_->batch().id != current->id) {
        if (form_) {
            QWidget* old = form_;
            retire(old);
        }
        const Uuid id = current->id;
        // The callback keeps the id of the form's own series, not the current selection, so a late
        // edit from a replaced form still goes to the series it was made for.
        QPointer<FactoryEngine> engine(&engine_);
        form_ = new FactoryForm(
            app_, *current,
            [engine, id](const FactoryBatch& edited) {
                // Only what the form edits: the runs' progress since the form took its copy
                // stays.
                if (engine)
                    engine->updateBatch(id, [&edited](FactoryBatch& stored) {
                        FactoryForm::copyEdits(edited, stored);
                    });
            },
            engine_.calendar(), this);
        mainColumn_->insertWidget(1, form_);
    }
    if (!side_) {
        side_ = new FactorySide(*current, engine_, youtube_, this);
        frame_->addWidget(side_);
        side_->setPreview(preview_);
    } else {
        side_->setBatch(*current);
    }
    startPreview(*current);
}

}  // namespace pelmora
