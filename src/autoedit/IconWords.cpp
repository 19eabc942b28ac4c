/*
 * Keeps one table pairing icons with the words that call for them, built on the first call and
 * returned by reference afterwards.
 */
#include "autoedit/IconWords.h"

namespace pelmora {

const std::vector<KeywordRow<Primitive3D>>& iconWordRows() {
    // No word stands in two rows, so a match names one icon whatever the row order. Inflected
    // forms are entries of their own, such as "euro" and "euros".
    static const std::vector<KeywordRow<Primitive3D>> rows{
        {Primitive3D::coin,
         {"argent", "euro", "euros", "dollar", "dollars", "cash", "prix", "payer", "paye", "gagne",
          "money", "price", "paid", "pay", "revenu", "revenus", "salaire", "budget"}},
        {Primitive3D::crown,
         {"roi", "reine", "meilleur", "meilleure", "champion", "king", "queen", "best", "winner",
          "leader", "premier", "numero"}},
        {Primitive3D::heart,
         {"amour", "aime", "adore", "coeur", "love", "loved", "passion", "heart"}},
        {Primitive3D::star,
         {"etoile", "star", "succes", "success", "reussite", "top", "parfait", "perfect", "note"}},
        {Primitive3D::gem,
         {"diamant", "diamond", "premium", "precieux", "rare", "luxe", "luxury", "valeur", "value",
          "tresor"}},
    };
    return rows;
}

}  // namespace pelmora
