#pragma once
// Puts the block renderer into layer rendering: block clips of the montage draw at their
// clip-local time, block layers of pages draw their built state. Installed once at start-up
// (the other seams stay as they are).

namespace pelmora::Blocks {

void installRenderers();

}  // namespace pelmora::Blocks
