/*
 * Assembles a sheet's head from nested layouts and returns the parts that the caller still needs.
 * The labels and the button are children of the sheet, but the returned layout has no parent yet,
 * so the caller must add it to the sheet's own layout.
 */
#include "ui/montage/SheetHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

SheetHeader makeSheetHeader(QWidget* sheet, std::string_view symbol, double symbolSide, const QString& title,
                            QWidget* under, std::function<void()> close, int titleSpacing) {
    SheetHeader head;
    head.layout = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* mark = new QLabel(sheet);
    mark->setPixmap(makeSymbolPixmap(symbol, Theme::textPrimary(), symbolSide));
    titleRow->addWidget(mark);
    head.title = makeLabel(title, makeInterfaceFont(18, QFont::DemiBold), Theme::textPrimary(), sheet);
    titleRow->addWidget(head.title);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    titles->addWidget(under);
    // The stretch gives the titles all spare width, which pushes the close button to the right
    // edge.
    head.layout->addLayout(titles, 1);
    head.close = new IconButton("xmark", QStringLiteral("Close"), std::move(close), sheet);
    head.layout->addWidget(head.close, 0, Qt::AlignTop);
    return head;
}

}  // namespace pelmora
