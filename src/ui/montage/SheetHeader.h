#pragma once
// The head the montage's sheets share: a symbol and a title, a line under them, and the close
// button at the top right.

#include <functional>
#include <string_view>

class QHBoxLayout;
class QLabel;
class QString;
class QWidget;

namespace pelmora {

class IconButton;

struct SheetHeader {
    QHBoxLayout* layout = nullptr;  // the whole head, for the sheet's column
    QLabel* title = nullptr;
    IconButton* close = nullptr;
};

// `under` (the sheet's lead line) goes below the title, `titleSpacing` apart; the symbol is
// drawn `symbolSide` wide in the primary text colour.
SheetHeader makeSheetHeader(QWidget* sheet, std::string_view symbol, double symbolSide, const QString& title,
                            QWidget* under, std::function<void()> close, int titleSpacing = 3);

}  // namespace pelmora
