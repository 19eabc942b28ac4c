#pragma once
// The renderer's exact shortcuts: a backdrop hidden under an opaque picture is not drawn, and a
// graph of bitmaps renders to bytes without float buffers. They give the bytes of the
// straightforward path; on by default, turned off by tests that compare the two. Process-wide.

namespace pelmora {

void setRenderShortcuts(bool on);
bool renderShortcuts();

}  // namespace pelmora
