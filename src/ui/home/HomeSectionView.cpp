/*
 * Builds a titled block: a header line with the texts at the left and the action at the right, and
 * the content below it. Everything is put together in the constructor, and the pointers to the
 * subtitle, the action and the content stay null when those are not given.
 */
#include "ui/home/HomeSectionView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

// The interface font supplies size and weight, and only its families are replaced. They are tried
// in order, and the style hint steers Qt to some serif face when none is installed.
QFont makeHomeTitleFont() {
    QFont font = makeInterfaceFont(34, QFont::DemiBold);
    font.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"),
                      QStringLiteral("serif")});
    font.setStyleHint(QFont::Serif);
    return font;
}

HomeSectionView::HomeSectionView(const QString& title, std::optional<QString> subtitle,
                                 std::optional<Action> action, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = makeLabel(title, makeInterfaceFont(15, QFont::DemiBold), Theme::textPrimary(), this);
    texts->addWidget(title_);
    // Only a missing subtitle is skipped; one that is present but empty still gets its label.
    if (subtitle) {
        subtitle_ = makeLabel(*subtitle, Theme::body(), Theme::textSecondary(), this);
        texts->addWidget(subtitle_);
    }
    header->addLayout(texts);
    header->addStretch();
    if (action) {
        auto* button = new QPushButton(action->label, this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(makeInterfaceFont(12.5, QFont::Medium));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px; }")
                                  .arg(Theme::accent().name()));
        button->setAccessibleName(action->label);
        // The callback is copied into the connection, so it outlives the constructor's argument;
        // an empty one leaves the button without effect.
        connect(button, &QPushButton::clicked, this, [run = action->run] {
            if (run) run();
        });
        header->addWidget(button, 0, Qt::AlignBottom);
        action_ = button;
    }
    column->addLayout(header);
    if (content_) {
        // The view takes over the content: as its child, it is deleted along with the view.
        content_->setParent(this);
        column->addWidget(content_);
    }
}

}  // namespace pelmora
