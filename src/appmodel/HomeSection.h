#pragma once
// The sections of the home screen, in the order they are listed. A section's raw value is its
// identifier and its stored key; parseRawValue<HomeSection> accepts exactly those texts.

#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

enum class HomeSection { home, projects, templates, media, brand, factory, settings };
PELMORA_ENUM_NAMES(HomeSection, home, projects, templates, media, brand, factory, settings)

std::string_view getTitle(HomeSection section);
std::string_view getSymbol(HomeSection section);

}  // namespace pelmora
