#pragma once
// A floating bar over a canvas that gives way in a narrow one: its host tells it the widest it
// may be, and it shows its titles as symbols and then moves its least used controls into a "…"
// menu until it fits (or has nothing left to let go: its width then says so).

namespace pelmora {

class FittingBar {
public:
    virtual ~FittingBar() = default;
    virtual void fitWidth(int available) = 0;
};

}  // namespace pelmora
