#pragma once
// The renderer's exact shortcuts: a backdrop hidden under an opaque picture is not drawn, and a
// render to bytes copies a bitmap's bytes where the layers over it leave them as they are. They
// give the bytes of the straightforward path; on by default, turned off by tests that compare
// the two. Process-wide.

namespace pelmora {

void setRenderShortcuts(bool on);
bool renderShortcuts();

}  // namespace pelmora
