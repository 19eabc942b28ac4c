/*
 * Shows the beat tools of one clip, fed from two places: the runs kept for the editor give the
 * tempo and the busy state by clip id, and the editor gives the beat marks. Clicks only start work
 * there and change no widget directly. All display goes through follow, which is reached from
 * refresh and from the changed signal of the runs. It reads both sources anew each time, so the
 * card keeps no copy of them that could go stale.
 */
#include "ui/montage/inspector/BeatSection.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/ActionMenu.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/montage/inspector/BusyButton.h"
#include "ui/montage/inspector/InspectorRuns.h"

namespace pelmora {

namespace {

// "Clear N beat marks": plain text in the caption font and the muted colour.
class BeatClearButton : public QAbstractButton {
public:
    explicit BeatClearButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Fixed both ways, so the column cannot stretch the button and the clickable area stays
        // close to the text.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Measured in the font that paintEvent draws with; if the two differed, the text could be
        // cut off. Sizes are rounded up before the margin is added: a text 101.3 wide gives 102 +
        // 2 = 104.
        const QFontMetricsF m(Theme::caption());
        return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2,
                static_cast<int>(std::ceil(m.height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(Theme::caption());
        p.setPen(isDown() ? Theme::textPrimary() : Theme::textSecondary());
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

}  // namespace

// For example, 127.4 gives "127 BPM" and 127.5 gives "128 BPM".
std::string BeatSection::formatTempo(double bpm) {
    return fmt::format("{} BPM", static_cast<long long>(std::round(bpm)));
}

std::string BeatSection::formatClearTitle(std::size_t marks) {
    return fmt::format("Clear {} beat marks", marks);
}

BeatSection::BeatSection(ProjectEditor& editor, const Clip& clip, QWidget* parent)
    : InspectorCard(parent), editor_(editor), clip_(clip) {
    setObjectName("beatSection");
    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(QStringLiteral("Beat"), makeInterfaceFont(13, QFont::DemiBold),
                                Theme::textPrimary(), this));
    header->addStretch(1);
    tempo_ = makeLabel(QString(), makeFixedDigitsFont(11, QFont::DemiBold), Theme::accent(), this);
    tempo_->setObjectName("beatTempo");
    header->addWidget(tempo_);
    column()->addLayout(header);

    auto* text = makeLabel(QString::fromUtf8(description), Theme::caption(), Theme::textSecondary(), this);
    text->setWordWrap(true);
    column()->addWidget(text);

    detect_ = new BusyButton({"metronome", detectTitle, {}, false, std::nullopt}, this);
    connect(detect_, &QAbstractButton::clicked, this,
            [this] { InspectorRuns::of(editor_).startBeatDetection(clip_.id); });
    auto* detectRow = new QHBoxLayout;
    detectRow->addWidget(detect_);
    detectRow->addStretch(1);
    column()->addLayout(detectRow);

    // The local pointer keeps the concrete type that setSymbol needs, as cut_ is only a
    // QAbstractButton.
    auto* cut = new PrimaryButton(QString::fromUtf8(cutTitle), this);
    cut->setSymbol("scissors");
    cut_ = cut;
    menu_ = new ActionMenu(this);
    const std::pair<const char*, int> paces[] = {{"Every beat", 1}, {"Every 2 beats", 2}, {"Every 4 beats", 4}};
    for (const auto& [title, beats] : paces) {
        // The number of beats is copied into the handler, because the loop's names are gone when
        // an action is chosen.
        connect(menu_->addAction(QString::fromUtf8(title)), &QAction::triggered, this,
                [this, beats = beats] { editor_.cutToBeat(beats); });
    }
    // popup takes screen coordinates, so the button's lower left corner is mapped to them first
    // and the menu opens right under it.
    connect(cut_, &QAbstractButton::clicked, this,
            [this] { menu_->popup(cut_->mapToGlobal(QPoint(0, cut_->height()))); });
    auto* cutRow = new QHBoxLayout;
    cutRow->addWidget(cut_);
    cutRow->addStretch(1);
    column()->addLayout(cutRow);

    clear_ = new BeatClearButton(this);
    clear_->setObjectName("clearBeats");
    connect(clear_, &QAbstractButton::clicked, this, [this] { editor_.clearBeats(); });
    column()->addWidget(clear_);

    // The signal names the clip it is about, and news of other clips is passed over. The id is
    // compared on arrival, so it is that of the clip shown at that moment. With this as the
    // context, the connection ends when the card is destroyed.
    connect(&InspectorRuns::of(editor_), &InspectorRuns::changed, this, [this](const Uuid& id) {
        if (id == clip_.id) follow();
    });
    refresh(clip);
}

void BeatSection::refresh(const Clip& clip) {
    clip_ = clip;
    follow();
}

// The tempo belongs to the clip, but the marks belong to the whole timeline, so the two can
// disagree. With 32 marks and no tempo for this clip, the tempo label is hidden while the card
// offers "Detect again", the cut menu and "Clear 32 beat marks". With no marks the cut and clear
// buttons are hidden, even if a tempo is known.
void BeatSection::follow() {
    const InspectorRuns& runs = InspectorRuns::of(editor_);
    const std::optional<double> tempo = runs.getTempo(clip_.id);
    const QString tempoText = tempo ? QString::fromStdString(formatTempo(*tempo)) : QString();
    if (tempo_->text() != tempoText) tempo_->setText(tempoText);
    tempo_->setVisible(tempo.has_value());

    const std::size_t marks = editor_.getBeatTimes().size();
    detect_->setBusy(runs.isBusy(InspectorRuns::Kind::beats, clip_.id));
    detect_->setTitle(QString::fromUtf8(marks > 0 ? detectAgainTitle : detectTitle));
    cut_->setVisible(marks > 0);
    const QString clearTitle = QString::fromStdString(formatClearTitle(marks));
    if (clear_->text() != clearTitle) {
        clear_->setText(clearTitle);
        clear_->setAccessibleName(clearTitle);
        // The fixed size policy takes the width from sizeHint, which depends on the text, so the
        // layout is told to ask again when the count changes.
        clear_->updateGeometry();
    }
    clear_->setVisible(marks > 0);
}

}  // namespace pelmora
