/*
 * Emits the one definition of each template that the header declares extern.
 */
#include "platform/json/JsonInstances.h"

template class nlohmann::basic_json<>;
template class std::vector<nlohmann::json>;
template class std::map<std::string, nlohmann::json, std::less<>>;
template class nlohmann::detail::serializer<nlohmann::json>;
template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;

// The instantiations name these containers by hand; if the library's own types differed, they
// would cover types the JSON value doesn't use, so the build stops.
static_assert(std::is_same_v<std::map<std::string, nlohmann::json, std::less<>>,
                             nlohmann::json::object_t>);
static_assert(std::is_same_v<std::vector<nlohmann::json>, nlohmann::json::array_t>);
