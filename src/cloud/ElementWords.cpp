// The French words of element queries and the English search words they become.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "cloud/ElementSources.h"

namespace pelmora::ElementSources {
namespace {

// Keys as written here are in NFC; queries are brought to NFC before they are looked up, so a
// letter with a separate combining accent finds its precomposed key.
constexpr std::pair<std::string_view, std::string_view> kWords[] = {
    {"soleil", "sun"},
    {"lune", "moon"},
    {"étoile", "star"},
    {"etoile", "star"},
    {"étoiles", "stars"},
    {"ciel", "sky"},
    {"nuage", "cloud"},
    {"pluie", "rain"},
    {"neige", "snow"},
    {"éclair", "lightning"},
    {"orage", "storm"},
    {"arc-en-ciel", "rainbow"},
    {"feu", "fire"},
    {"flamme", "flame"},
    {"eau", "water"},
    {"vague", "wave"},
    {"mer", "sea"},
    {"océan", "ocean"},
    {"plage", "beach"},
    {"montagne", "mountain"},
    {"forêt", "forest"},
    {"arbre", "tree"},
    {"fleur", "flower"},
    {"fleurs", "flowers"},
    {"feuille", "leaf"},
    {"rose", "rose"},
    {"herbe", "grass"},
    {"cœur", "heart"},
    {"coeur", "heart"},
    {"amour", "love"},
    {"sourire", "smile"},
    {"rire", "laugh"},
    {"triste", "sad"},
    {"colère", "angry"},
    {"joie", "joy"},
    {"fête", "party"},
    {"anniversaire", "birthday"},
    {"cadeau", "gift"},
    {"ballon", "balloon"},
    {"gâteau", "cake"},
    {"musique", "music"},
    {"note", "note"},
    {"guitare", "guitar"},
    {"micro", "microphone"},
    {"casque", "headphones"},
    {"chat", "cat"},
    {"chien", "dog"},
    {"oiseau", "bird"},
    {"poisson", "fish"},
    {"lion", "lion"},
    {"tigre", "tiger"},
    {"cheval", "horse"},
    {"vache", "cow"},
    {"cochon", "pig"},
    {"lapin", "rabbit"},
    {"ours", "bear"},
    {"singe", "monkey"},
    {"papillon", "butterfly"},
    {"abeille", "bee"},
    {"serpent", "snake"},
    {"dragon", "dragon"},
    {"licorne", "unicorn"},
    {"renard", "fox"},
    {"loup", "wolf"},
    {"voiture", "car"},
    {"avion", "airplane"},
    {"fusée", "rocket"},
    {"vélo", "bicycle"},
    {"bateau", "boat"},
    {"train", "train"},
    {"moto", "motorcycle"},
    {"bus", "bus"},
    {"maison", "house"},
    {"école", "school"},
    {"ville", "city"},
    {"bureau", "office"},
    {"argent", "money"},
    {"euro", "euro"},
    {"dollar", "dollar"},
    {"banque", "bank"},
    {"carte", "card"},
    {"téléphone", "phone"},
    {"ordinateur", "computer"},
    {"écran", "screen"},
    {"caméra", "camera"},
    {"appareil", "camera"},
    {"vidéo", "video"},
    {"photo", "photo"},
    {"image", "image"},
    {"livre", "book"},
    {"crayon", "pencil"},
    {"stylo", "pen"},
    {"horloge", "clock"},
    {"montre", "watch"},
    {"calendrier", "calendar"},
    {"cloche", "bell"},
    {"clé", "key"},
    {"cadenas", "padlock"},
    {"flèche", "arrow"},
    {"fleche", "arrow"},
    {"cercle", "circle"},
    {"carré", "square"},
    {"triangle", "triangle"},
    {"ligne", "line"},
    {"forme", "shape"},
    {"cadre", "frame"},
    {"bulle", "bubble"},
    {"main", "hand"},
    {"pouce", "thumbs up"},
    {"oeil", "eye"},
    {"œil", "eye"},
    {"bouche", "mouth"},
    {"tête", "head"},
    {"visage", "face"},
    {"personne", "person"},
    {"homme", "man"},
    {"femme", "woman"},
    {"enfant", "child"},
    {"bébé", "baby"},
    {"famille", "family"},
    {"ami", "friend"},
    {"équipe", "team"},
    {"sport", "sport"},
    {"foot", "soccer"},
    {"football", "soccer"},
    {"basket", "basketball"},
    {"trophée", "trophy"},
    {"médaille", "medal"},
    {"couronne", "crown"},
    {"diamant", "diamond"},
    {"bijou", "jewel"},
    {"or", "gold"},
    {"feu d'artifice", "fireworks"},
    {"confettis", "confetti"},
    {"nourriture", "food"},
    {"pomme", "apple"},
    {"banane", "banana"},
    {"fraise", "strawberry"},
    {"pizza", "pizza"},
    {"burger", "burger"},
    {"café", "coffee"},
    {"thé", "tea"},
    {"vin", "wine"},
    {"bière", "beer"},
    {"planète", "planet"},
    {"terre", "earth"},
    {"monde", "world"},
    {"globe", "globe"},
    {"galaxie", "galaxy"},
    {"espace", "space"},
    {"astronaute", "astronaut"},
    {"alien", "alien"},
    {"robot", "robot"},
    {"cerveau", "brain"},
    {"idée", "idea"},
    {"ampoule", "light bulb"},
    {"lumière", "light"},
    {"magie", "magic"},
    {"baguette", "wand"},
    {"étincelle", "sparkles"},
    {"brillant", "sparkles"},
    {"prière", "pray"},
    {"croix", "cross"},
    {"église", "church"},
    {"ange", "angel"},
    {"paix", "peace"},
    {"noël", "christmas"},
    {"sapin", "christmas tree"},
    {"halloween", "halloween"},
    {"citrouille", "pumpkin"},
    {"attention", "warning"},
    {"danger", "danger"},
    {"valider", "check"},
    {"coche", "check"},
    {"erreur", "error"},
    {"question", "question"},
    {"info", "info"},
    {"recherche", "search"},
    {"loupe", "magnifier"},
    {"accueil", "home"},
    {"réglages", "settings"},
    {"paramètres", "settings"},
    {"partager", "share"},
    {"télécharger", "download"},
    {"envoyer", "send"},
    {"message", "message"},
    {"courrier", "mail"},
    {"lettre", "letter"},
    {"chat bulle", "chat"},
    {"notification", "notification"},
    {"graphique", "chart"},
    {"croissance", "growth"},
    {"cible", "target"},
    {"drapeau", "flag"},
    {"france", "france"},
    {"carte du monde", "world map"},
    {"boussole", "compass"},
    {"localisation", "location"},
    {"épingle", "pin"},
    {"punaise", "pushpin"},
    {"chaud", "hot"},
    {"froid", "cold"},
    {"été", "summer"},
    {"hiver", "winter"},
    {"printemps", "spring"},
    {"automne", "autumn"},
    {"nuit", "night"},
    {"jour", "day"},
    {"matin", "morning"},
    {"rire aux larmes", "joy"},
    {"pleurer", "cry"},
    {"surpris", "surprised"},
    {"choqué", "shocked"},
    {"cool", "cool"},
    {"lunettes", "glasses"},
    {"chapeau", "hat"},
    {"chaussure", "shoe"},
    {"tshirt", "t-shirt"},
};

// Built on the first call, which C++ runs only once even when threads race for it, and then kept
// until the program ends. Keys and values are views of the string literals above, so no text is
// copied.
const std::unordered_map<std::string_view, std::string_view>& wordTable() {
    static const std::unordered_map<std::string_view, std::string_view> table(std::begin(kWords),
                                                                                std::end(kWords));
    return table;
}

// Lower-cased (full Unicode case mapping) and composed (NFC).
std::string lowerComposed(std::string_view text) {
    // The length is passed explicitly because the view need not end in a null byte. Malformed
    // UTF-8 does not fail: ICU puts U+FFFD in its place, which matches no key.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale makes the keys match alike in every user language. Under Turkish rules
    // "IDÉE" would begin with a dotless "ı" and miss "idée".
    u.toLower(icu::Locale::getRoot());
    // ICU functions return at once when handed a status that already holds a failure, so it has to
    // start at zero.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Composing comes after lower-casing, since case mapping can undo NFC. An "e" followed by a
    // combining acute becomes the one letter "é" that the keys use. If ICU has no normalizer to
    // give, the lower-cased text is used as it is: plain and precomposed words still match.
    if (U_SUCCESS(status) && nfc) {
        icu::UnicodeString composed = nfc->normalize(u, status);
        if (U_SUCCESS(status)) u = composed;
    }
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Strips the two ends only, and only spaces and tabs: a line break or a no-break space stays. The
// result points into the caller's text, and text made only of blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Counts the table, not the list it is built from, so a key listed twice would count once.
std::size_t wordTableSize() {
    return wordTable().size();
}

std::string translateQuery(std::string_view text) {
    // Has to stay alive to the end of the function: `query` and each `word` are views into it.
    const std::string lowered = lowerComposed(text);
    const std::string_view query = trimmed(lowered);
    const auto& table = wordTable();
    // Keys that contain spaces can only match here, before the query is cut up. "Feu d'artifice"
    // gives "fireworks", where word by word it would be "fire d'artifice". Inside a longer query
    // such a key is not seen: "carte du monde bleu" becomes "card du world bleu".
    if (const auto whole = table.find(query); whole != table.end()) return std::string(whole->second);

    std::string out;
    std::size_t start = 0;
    // "chat  noir" with two spaces runs so: "chat" at 0 to 4 gives "cat", the empty word at 5 is
    // skipped, and "noir" at 6 to 10 is kept, giving "cat noir"; `start` is then 11 and the loop
    // ends. An empty query makes one round with an empty word and returns an empty string.
    while (start <= query.size()) {
        std::size_t end = query.find(' ', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view word = query.substr(start, end - start);
        if (!word.empty()) {
            // The separator goes in only between words, so the result neither begins with a space
            // nor doubles one.
            if (!out.empty()) out.push_back(' ');
            const auto found = table.find(word);
            // An unknown word is kept as lowered and composed above: "Paris" is sent as "paris".
            // Only a space parts words, so two joined by a tab are looked up as one.
            out.append(found != table.end() ? found->second : word);
        }
        start = end + 1;
    }
    return out;
}

}  // namespace pelmora::ElementSources
