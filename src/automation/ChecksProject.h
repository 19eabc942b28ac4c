#pragma once
// The project the montage checks are shown on: built to hold each fault they look for (text
// off the frame, overlapping texts, tiny text, a sentence shown too briefly, a box too short
// for its text, captions in the bottom zone).

#include "model/Project.h"

namespace pelmora::Seed {

Project makeChecksProject();

}  // namespace pelmora::Seed
