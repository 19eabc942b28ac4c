#pragma once
// nlohmann's JSON value, its containers, the text writer and the tree builders are compiled once
// (JsonInstances.cpp) instead of in every translation unit that uses them: with sanitizers, their
// machine code was a large part of each file's compile. The precompiled header carries these
// declarations, and every target that uses it links pelmora_platform_json.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
extern template class std::vector<nlohmann::json>;
extern template class std::map<std::string, nlohmann::json, std::less<>>;
extern template class nlohmann::detail::serializer<nlohmann::json>;
extern template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;
