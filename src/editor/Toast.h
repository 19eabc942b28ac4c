#pragma once
// A short message to the user, shown by the main window until its time is up or a newer one
// replaces it.

#include <optional>
#include <string>

#include "model/Uuid.h"

namespace pelmora {

struct Toast {
    enum class Style { info, success, error, ai };

    // A button on the toast; the application shell acts on `id`.
    struct Action {
        std::string label;
        std::string id;
        bool operator==(const Action&) const = default;
    };

    Uuid id;  // new for every toast shown, also for the same text again
    std::string message;
    Style style = Style::info;
    std::optional<Action> action;

    bool operator==(const Toast&) const = default;
};

}  // namespace pelmora
