#pragma once
// Asks for the study sheet of one library asset; the editor shows the sheet while it holds one.

#include "model/Uuid.h"

namespace pelmora {

struct StudyRequest {
    Uuid id;  // the asset to study

    bool operator==(const StudyRequest&) const = default;
};

}  // namespace pelmora
