/*
 * Defines the item's hash over every member that its defaulted equality compares.
 */
#include "cloud/ElementItem.h"

namespace pelmora {

PELMORA_DEFINE_HASH(ElementItem, id, source, title, thumbURL, fullURL, shape, assetID, width,
                    height, author, license, page, tintable)

}  // namespace pelmora
