// The element search against stand-ins of the icon search, the image and audio search and the
// cloud's community route: what each request carries, how answers become items, and the
// French query words.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/CloudFixture.h"
#include "cloud/ElementSearchServer.h"
#include "cloud/ElementSources.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::ElementSearchServer;
using Source = ElementItem::Source;

// Runs a search task to its end.
std::vector<ElementItem> run(Task<std::vector<ElementItem>> task) {
    // Stays empty until the callback fires, so the wait below can tell a search still running from
    // one that ended with an empty list.
    std::optional<TaskResult<std::vector<ElementItem>>> result;
    startTask<std::vector<ElementItem>>(
        std::move(task), [&](TaskResult<std::vector<ElementItem>> r) { result = std::move(r); });
    EXPECT_TRUE(testing::runEventsUntil([&] { return result.has_value(); }));
    // The EXPECT above records a timeout but doesn't return, so the optional is tested again
    // before it is read. Recording a failure here matters because many tests expect an empty list:
    // without it, a search that threw would look just like one that found nothing.
    if (!result || result->failed()) {
        ADD_FAILURE() << "the search failed or did not end";
        return {};
    }
    return result->get();
}

// The expected values fix the order of work: lower-case and trim, look the whole query up, and
// only then go word by word. "chat bulle" is a key as a whole and gives "chat". "grand feu
// d'artifice" is not, so "feu" becomes "fire" by itself while the other two words come out
// unchanged.
TEST(ElementQueryWords, FrenchQueriesBecomeEnglishSearchWords) {
    // An exact count, so adding or removing a table entry means changing this number as well.
    EXPECT_EQ(ElementSources::wordTableSize(), 218u);
    // Both spellings of É must reach the same key, the single code point and the E with a
    // combining accent. A word without a translation keeps its accent in the output, as "zèbre"
    // does. Words are joined again with one space, so the two spaces in "PIZZA  maison" come out
    // as one.
    const std::pair<std::string, std::string> cases[] = {
        {"  \xC3\x89toile ", "star"},    // precomposed É, spaces around
        {"\tE\xCC\x81toile", "star"},    // E and a combining acute accent
        {"chat noir", "cat noir"},
        {"carte du monde", "world map"},
        {"chat bulle", "chat"},          // a whole-query key
        {"chat  bulle", "cat bubble"},   // two spaces miss the whole-query key
        {"", ""},
        {"   ", ""},
        {"C\xC5\x92UR fleurs", "heart flowers"},  // Œ lower-cases to the key œ
        {"feu d'artifice", "fireworks"},
        {"grand feu d'artifice", "grand fire d'artifice"},
        {"rire aux larmes", "joy"},
        {"PIZZA  maison", "pizza house"},
        {"tshirt or", "t-shirt gold"},
        {"sapin ampoule", "christmas tree light bulb"},
        {"zèbre", "zèbre"},
        {"chat\nnoir", "chat\nnoir"},    // line breaks are neither trimmed nor split at
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(ElementSources::translateQuery(query), expected) << query;
}

class ElementSearchTest : public testing::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it starts a server the skipped test won't use.
        if (IsSkipped()) return;
        serve();
        start();
    }
    // Must stay declared before the two overrides: members are initialized in declaration order,
    // and both overrides call search.url(). Destruction runs the other way, so the variables go
    // before the server they name.
    ElementSearchServer search;
    testing::ScopedEnvironment iconify_{Endpoints::iconifyVariable, search.url()};
    testing::ScopedEnvironment openverse_{Endpoints::openverseVariable, search.url()};
};

// Targets are compared as raw text, so the order of the query items and the exact percent-encoding
// are both part of what is checked.
TEST_F(ElementSearchTest, EachSourceSendsItsQueryItemsInOrder) {
    // Signed in, so that the community search visibly leaves the account's token at home.
    ASSERT_TRUE(signIn(testing::sessionToken(testing::accessToken("a1", "ann@example.com"), "r1")));
    // The query goes out in French, as given: the search functions don't call translateQuery
    // themselves, so a caller who wants English words has to translate first. The characters are
    // chosen for encoding: a bare "&" would begin a new query item, and "+" is often read as a
    // space.
    const std::string query = "chat noir \xC3\xA9t\xC3\xA9 & co+1";
    const std::string encoded = "chat%20noir%20%C3%A9t%C3%A9%20%26%20co%2B1";

    // Each run() returns only when its search has ended, so the requests arrive in call order and
    // the indexes below are fixed. The returned lists don't matter here.
    run(ElementSources::searchIcons(query, 64, {"mdi", "tabler"}, true, &http));
    run(ElementSources::searchOpenverseImages(query, 3, &http));
    run(ElementSources::searchOpenverseAudio(query, &http));
    run(ElementSources::searchCommunity(query, *account, &http));

    const auto sent = search.received();
    // ASSERT rather than EXPECT, because the lines below index into the list and would read past
    // its end if a request were lacking.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].target, "/search?query=" + encoded + "&limit=64&prefixes=mdi,tabler");
    EXPECT_EQ(sent[1].target, "/v1/images/?q=" + encoded +
                                  "&license_type=commercial,modification&page_size=30&page=3"
                                  "&mature=false");
    EXPECT_EQ(sent[2].target, "/v1/audio/?q=" + encoded + "&license_type=commercial&page_size=20");
    for (const auto& r : sent) EXPECT_EQ(r.headers.count("Authorization"), 0u) << r.target;

    const auto community = server->requests();
    ASSERT_EQ(community.size(), 1u);
    EXPECT_EQ(community[0].method, "GET");
    EXPECT_EQ(community[0].target, "/api/v1/studio/elements?q=" + encoded + "&limit=40");
    EXPECT_EQ(community[0].headers.count("Authorization"), 0u);
    EXPECT_EQ(community[0].headers.count("X-Video-Source-App"), 0u);
}

// Three of the six names survive. "arrowless" has no colon, ":heart" has no set before it and
// "mdi:" has no name after it; each is dropped by itself without spoiling the rest.
TEST_F(ElementSearchTest, IconNamesBecomeTintedIconsOrIllustrations) {
    // The collections cover three ways to a license: "mdi" has a title, "ph" is absent, and "x"
    // has a string where an object belongs. The last two must both give no license rather than an
    // error.
    search.setAnswer(
        "/search",
        {200, json{{"icons", {"mdi:arrow-left", "arrowless", ":heart", "mdi:", "ph:star-four",
                              "x:a:b"}},
                   {"collections",
                    {{"mdi", {{"license", {{"title", "Apache 2.0"}}}}},
                     {"x", {{"license", "not an object"}}}}}}
                  .dump()});
    // Already ends in "/", so the expected addresses are built by plain appending.
    const std::string root = search.url();

    const auto icons = run(ElementSources::searchIcons("arrow", 10, {"mdi"}, true, &http));
    ASSERT_EQ(icons.size(), 3u);
    // Fields left out of the initializer keep their defaults. The "%23" in the addresses is an
    // encoded "#"; written bare, it would start a fragment, which is not sent to the server, and
    // the color would be lost.
    ElementItem arrow{.id = "iconify:mdi:arrow-left",
                      .source = Source::icon,
                      .title = "arrow left",
                      .thumbURL = root + "mdi/arrow-left.svg?height=512&color=%23ffffff",
                      .fullURL = root + "mdi/arrow-left.svg?height=512&color=%23ffffff",
                      .license = "Apache 2.0",
                      .tintable = true};
    EXPECT_EQ(icons[0], arrow);
    EXPECT_EQ(icons[1].id, "iconify:ph:star-four");
    // The title is the part after the colon with hyphens turned into spaces, so the set's name
    // "ph" does not show in it.
    EXPECT_EQ(icons[1].title, "star four");
    EXPECT_EQ(icons[1].license, std::nullopt);  // a set missing from "collections"
    // Split at the first colon only; the rest of the name stays one path segment.
    EXPECT_EQ(icons[2].id, "iconify:x:a:b");
    EXPECT_EQ(icons[2].fullURL, root + "x/a%3Ab.svg?height=512&color=%23ffffff");
    EXPECT_EQ(icons[2].license, std::nullopt);

    // The same answer read with the tint flag off: the items become illustrations, and the color
    // item disappears from the address so that the picture keeps its own colors.
    const auto pictures = run(ElementSources::searchIcons("arrow", 10, {"mdi"}, false, &http));
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].source, Source::illustration);
    EXPECT_FALSE(pictures[0].tintable);
    EXPECT_EQ(pictures[0].fullURL, root + "mdi/arrow-left.svg?height=512");
    // The icon answer carries no dimensions, so the size stays at 0, which here means unknown.
    EXPECT_EQ(pictures[0].width, 0);
}

// Bad entries are dropped one by one. Of the seven below, p1, p2 and p6 remain: an item needs a
// string id and a web address for its file, while wrong or absent values in the other fields only
// fall back to defaults.
TEST_F(ElementSearchTest, PhotoAndSoundResultsBecomeItems) {
    const json results = {
        {{"id", "p1"}, {"url", "https://img.test/1.jpg"}, {"thumbnail", "https://img.test/1s.jpg"},
         {"title", "Red fox"}, {"creator", "Ann"}, {"license", "by"}, {"license_version", "4.0"},
         {"foreign_landing_url", "https://site.test/p1"}, {"width", 1200}, {"height", 800}},
        {{"id", "p2"}, {"url", "https://img.test/2.jpg"}, {"width", "1200"}, {"height", 3.5}},
        {{"id", "p3"}, {"thumbnail", "https://img.test/3s.jpg"}},            // no url
        {{"id", "p4"}, {"url", "file:///etc/passwd"}},                        // not a web address
        {{"id", 5}, {"url", "https://img.test/5.jpg"}},                       // id not a string
        {{"id", "p6"}, {"url", "https://img.test/6.jpg"}, {"thumbnail", "file:///x.jpg"},
         {"license", "cc0"}},
        "not an object",
    };
    // Both paths get the same list, so differences between the photos and the sounds below come
    // from the search functions and not from the data.
    search.setAnswer("/v1/images/", {200, json{{"results", results}}.dump()});
    search.setAnswer("/v1/audio/", {200, json{{"results", results}}.dump()});

    const auto photos = run(ElementSources::searchOpenverseImages("renard", 1, &http));
    ASSERT_EQ(photos.size(), 3u);
    // The license label is built from two fields: "by" is upper-cased after the prefix "CC " and
    // the version "4.0" follows after a space, giving "CC BY 4.0".
    EXPECT_EQ(photos[0], (ElementItem{.id = "ov:p1",
                                      .source = Source::photo,
                                      .title = "Red fox",
                                      .thumbURL = "https://img.test/1s.jpg",
                                      .fullURL = "https://img.test/1.jpg",
                                      .width = 1200,
                                      .height = 800,
                                      .author = "Ann",
                                      .license = "CC BY 4.0",
                                      .page = "https://site.test/p1"}));
    EXPECT_EQ(photos[1].title, "renard");  // no title: the query
    // Without a thumbnail the full image stands in for it. The same happens for p6 below, whose
    // thumbnail is present but is a file address.
    EXPECT_EQ(photos[1].thumbURL, "https://img.test/2.jpg");
    EXPECT_EQ(photos[1].width, 0);  // a text, not a number
    // 3.5 is a JSON number but not a whole one, so it counts as no height. The item itself is
    // kept.
    EXPECT_EQ(photos[1].height, 0);
    EXPECT_EQ(photos[1].license, "CC ");
    EXPECT_EQ(photos[1].author, std::nullopt);
    EXPECT_EQ(photos[2].id, "ov:p6");
    EXPECT_EQ(photos[2].thumbURL, "https://img.test/6.jpg");
    EXPECT_EQ(photos[2].license, "CC CC0");

    const auto sounds = run(ElementSources::searchOpenverseAudio("renard", &http));
    ASSERT_EQ(sounds.size(), 3u);
    // The id prefix differs from the photos' "ov:", so a photo and a sound that share the service
    // id "p1" can't collide. Width and height are in the data but are not taken over for sounds.
    EXPECT_EQ(sounds[0], (ElementItem{.id = "ova:p1",
                                      .source = Source::audio,
                                      .title = "Red fox",
                                      .fullURL = "https://img.test/1.jpg",
                                      .author = "Ann",
                                      .license = "CC BY 4.0",
                                      .page = "https://site.test/p1"}));
    // Unlike photos, sounds don't fall back to the main address for a thumbnail, since that
    // address is not a picture.
    EXPECT_EQ(sounds[1].thumbURL, std::nullopt);
    EXPECT_EQ(sounds[1].title, "renard");
}

// The entry with a file address and the one without an id are dropped. e4 stays, because only its
// thumbnail address is unusable and the full image replaces it.
TEST_F(ElementSearchTest, CommunityElementsAreReadOnlyFromA200Answer) {
    const json elements = {
        {"elements",
         {{{"id", "e1"}, {"url", "https://cdn.test/e1.png"}, {"thumbUrl", "https://cdn.test/e1s.png"},
           {"prompt", "a red fox"}, {"author", "Ann"}, {"width", 768}, {"height", 512}},
          {{"id", "e2"}, {"url", "https://cdn.test/e2.png"}, {"width", "768"}},
          {{"id", "e3"}, {"url", "file:///home/me/secret.png"}},
          {{"id", "e4"}, {"url", "https://cdn.test/e4.png"}, {"thumbUrl", "javascript:alert(1)"}},
          {{"url", "https://cdn.test/e5.png"}}}}};
    server->setElementsAnswer({200, elements.dump()});
    const auto items = run(ElementSources::searchCommunity("renard", *account, &http));
    ASSERT_EQ(items.size(), 3u);
    // The license is a fixed text: the answer has no such field.
    EXPECT_EQ(items[0], (ElementItem{.id = "cm:e1",
                                     .source = Source::community,
                                     .title = "a red fox",
                                     .thumbURL = "https://cdn.test/e1s.png",
                                     .fullURL = "https://cdn.test/e1.png",
                                     .width = 768,
                                     .height = 512,
                                     .author = "Ann",
                                     .license = "Pelmora community"}));
    // An element without a prompt gets this fixed title, not the query "renard" as an untitled
    // photo does.
    EXPECT_EQ(items[1].title, "IA");
    EXPECT_EQ(items[1].thumbURL, "https://cdn.test/e2.png");
    EXPECT_EQ(items[1].width, 0);
    EXPECT_EQ(items[2].id, "cm:e4");
    EXPECT_EQ(items[2].thumbURL, "https://cdn.test/e4.png");

    // The body stays the valid one from above, so only the status can explain the empty list. 201
    // is in the loop because it is a success status too: the community search accepts exactly 200.
    for (int status : {201, 404, 500}) {
        server->setElementsAnswer({status, elements.dump()});
        EXPECT_TRUE(run(ElementSources::searchCommunity("renard", *account, &http)).empty())
            << status;
    }
}

// "Nothing" means an empty list from a search that ended normally. An exception would be caught by
// run(), which records a failure even though it also returns an empty list.
TEST_F(ElementSearchTest, UnreadableAnswersAndUnreachableServicesGiveNothing) {
    // These three bodies are valid and hold one item each, so cutting them short is the sole
    // reason they fail in the second case.
    const std::string icons = json{{"icons", {"mdi:home"}}}.dump();
    const std::string results =
        json{{"results", {{{"id", "p1"}, {"url", "https://img.test/1.jpg"}}}}}.dump();
    const std::string elements =
        json{{"elements", {{{"id", "e1"}, {"url", "https://cdn.test/e1.png"}}}}}.dump();
    struct Case {
        std::string name, icons, results, elements;
    };
    // Losing three characters leaves brackets unclosed: the icon body ends as {"icons":["mdi:home.
    // In the mistyped name case the 7 discards the whole icon list, the good "mdi:home" included,
    // whereas a bad photo entry costs only itself.
    const Case cases[] = {
        {"not JSON", "<html>busy</html>", "<html>busy</html>", "<html>busy</html>"},
        {"cut short", icons.substr(0, icons.size() - 3), results.substr(0, results.size() - 3),
         elements.substr(0, elements.size() - 3)},
        {"a list at the top", "[]", "[]", "[]"},
        {"mistyped lists", R"({"icons":"mdi:home"})", R"({"results":{}})", R"({"elements":null})"},
        {"a name that is no string", R"({"icons":["mdi:home", 7]})", "{}", "{}"},
        {"empty bodies", "", "", ""},
    };
    for (const Case& c : cases) {
        search.setAnswer("/search", {200, c.icons});
        search.setAnswer("/v1/images/", {200, c.results});
        search.setAnswer("/v1/audio/", {200, c.results});
        server->setElementsAnswer({200, c.elements});
        EXPECT_TRUE(run(ElementSources::searchIcons("home", 5, {"mdi"}, true, &http)).empty())
            << c.name;
        EXPECT_TRUE(run(ElementSources::searchOpenverseImages("home", 1, &http)).empty()) << c.name;
        EXPECT_TRUE(run(ElementSources::searchOpenverseAudio("home", &http)).empty()) << c.name;
        EXPECT_TRUE(run(ElementSources::searchCommunity("home", *account, &http)).empty())
            << c.name;
    }

    // The public searches read any status that carries their JSON.
    search.setAnswer("/v1/images/", {503, results});
    EXPECT_EQ(run(ElementSources::searchOpenverseImages("home", 1, &http)).size(), 1u);

    // Nothing listening, and an address that is not one.
    const std::string gone = [] {
        // The server lives only inside the lambda and is destroyed when it returns; the returned
        // string is a copy of its address.
        ElementSearchServer stopped;
        return stopped.url();
    }();
    {
        // Takes the place of the fixture's override for this one search. It works although the
        // fixture is long set up, because the address is looked up when a search runs. The block
        // keeps the override away from later searches.
        testing::ScopedEnvironment iconify{Endpoints::iconifyVariable, gone};
        EXPECT_TRUE(run(ElementSources::searchIcons("home", 5, {"mdi"}, true, &http)).empty());
    }
    {
        // The space makes the host invalid, so this covers an address that can't be parsed rather
        // than a connection that fails.
        testing::ScopedEnvironment openverse{Endpoints::openverseVariable, "http://bad host/"};
        EXPECT_TRUE(run(ElementSources::searchOpenverseImages("home", 1, &http)).empty());
    }
    // Comes last because the community searches above need this server running.
    server->stop();
    EXPECT_TRUE(run(ElementSources::searchCommunity("home", *account, &http)).empty());
}

}  // namespace
}  // namespace pelmora
