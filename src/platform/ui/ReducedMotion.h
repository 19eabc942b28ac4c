#pragma once
// Whether the desktop asks applications for less motion: GNOME's "enable-animations" switched
// off (looked up only where that setting's schema is installed); false elsewhere.

namespace pelmora {

bool desktopPrefersReducedMotion();

}  // namespace pelmora
