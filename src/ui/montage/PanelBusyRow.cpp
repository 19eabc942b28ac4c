/*
 * Keeps a spinner and a wrapping label in one row, and lets a single optional text decide both
 * what the label says and whether the row is seen.
 */
#include "ui/montage/PanelBusyRow.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
PanelBusyRow::PanelBusyRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Spinner(16, this));
    label_ = makeLabel({}, Theme::body(), Theme::textSecondary(), this);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    hide();
}

// An empty string still shows the row, with the spinner alone; only nullopt hides it, and text()
// is then empty.
void PanelBusyRow::setBusy(const std::optional<std::string>& busy) {
    label_->setText(busy ? QString::fromStdString(*busy) : QString());
    setVisible(busy.has_value());
}

QString PanelBusyRow::text() const { return label_->text(); }

}  // namespace pelmora
