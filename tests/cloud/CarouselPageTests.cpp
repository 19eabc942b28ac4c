/*
 * Checks the steps that turn a typed link and a downloaded page into text a carousel can be
 * written from. The first tests feed tables of small inputs to the single steps: link, references,
 * site name, meta tags and readable lines. `readPage` is then tested as the whole that joins them,
 * with expected texts that are often built by `htmlToText` itself, so those cases check the choice
 * of text and not the stripping. The last two tests guard the element search: one compares it with
 * a lazy pattern on random texts, the other runs it on a page of 5 MB.
 */
#include <gtest/gtest.h>

#include <random>

#include "cloud/CarouselPage.h"
#include "cloud/HtmlElements.h"
#include "platform/language/TextPattern.h"

namespace pelmora {
namespace {

namespace cw = CarouselWriter;

TEST(CarouselPage, RecognisesLinks) {
    struct Case {
        std::string typed;
        std::optional<std::string> url;
    };
    // The literal with the line separator U+2028 is split before its "c" because a hex escape
    // takes every hex digit that follows: "\xA8c" would be read as one number.
    const Case cases[] = {
        {"example.com/blog/post", "https://example.com/blog/post"},
        {"  studio.example.org \n", "https://studio.example.org"},
        {"HTTPS://Example.com/A", "HTTPS://Example.com/A"},
        {"http://example.com", "http://example.com"},
        {"five ways.com", std::nullopt},
        {"ann@example.com", std::nullopt},
        {".example.com", std::nullopt},
        {"example.c", std::nullopt},
        {"example", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"a.b\xE2\x80\xA8"
         "c",
         std::nullopt},
        {"https://", std::nullopt},
        {"https://exa mple.com", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cw::parsePageURL(c.typed), c.url) << c.typed;
}

// References are decoded in a single pass: "&amp;amp;" gives "&amp;" and not "&". Tags must go
// before decoding, or the "<b>" that comes out of "&lt;b&gt;" would be removed as a tag.
TEST(CarouselPage, DecodesReferencesAndSpaces) {
    struct Case {
        std::string text;
        // When false, every run of blanks, line feeds and no-break spaces becomes one space. When
        // true, line feeds stay and the spaces after them go, a tab between words stays, and <br>
        // is removed without adding a line.
        bool keepLines;
        std::string decoded;
    };
    // Surrogates and code points above 10FFFF leave nothing behind, while a reference that isn't
    // recognised stays as written. Names are matched with their letter case, so "&eacute;" is
    // decoded and "&Eacute;" is not. A dash reference becomes a comma and a space.
    const Case cases[] = {
        {"&amp;amp;", false, "&amp;"},
        {"&amp;lt;", false, "&lt;"},
        {"caf&#233; caf&#xE9; caf&#xe9;", false, "caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9"},
        {"a&#xD800;b", false, "ab"},
        {"a&#xDFFF;b&#x110000;c", false, "abc"},
        // A hexadecimal letter in a decimal reference, and digits past any integer: removed.
        {"a&#1F;b&#99999999999999999999999;c", false, "abc"},
        {"&#X41;", false, "&#X41;"},
        {"&#x1F600;", false, "\xF0\x9F\x98\x80"},
        {"&lt;b&gt; &quot;q&quot; &apos;s&rsquo;", false, "<b> \"q\" 's\xE2\x80\x99"},
        {"one&mdash;two&ndash;three&hellip;", false, "one, two, three\xE2\x80\xA6"},
        {"&eacute;&egrave;&agrave;&ccedil;&ldquo;&rdquo;&lsquo;", false,
         "\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xA7\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x98"},
        {"&Eacute;&unknown;", false, "&Eacute;&unknown;"},
        {" <p>Hi</p>&nbsp;\n\tthere ", false, "Hi there"},
        {"a  <br>b\n\n  c\td ", true, "a b\n\nc\td"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cw::decodeHTMLText(c.text, c.keepLines), c.decoded) << c.text;
}

// A tail goes when it is the site's name, in any letter case, or when it is short and looks like a
// name. "Q&A | Blog" stays whole even when the site is "Blog", because too little title would be
// left. Cutting repeats: "- Tips | Studio Blog" loses "Studio Blog" first, then "Tips".
TEST(CarouselPage, TrimsSiteNames) {
    struct Case {
        std::string title;
        std::optional<std::string> site;
        std::string trimmed;
    };
    const Case cases[] = {
        {"Ten ways to edit faster | Studio Blog", "Studio Blog", "Ten ways to edit faster"},
        {"Ten ways to edit faster | Studio Blog", "studio blog", "Ten ways to edit faster"},
        {"Ten ways to edit faster | Studio Blog", std::nullopt, "Ten ways to edit faster"},
        {"Q&A | Blog", std::nullopt, "Q&A | Blog"},
        {"Q&A | Blog", "Blog", "Q&A | Blog"},
        {"How to cut - a guide for the impatient beginner", std::nullopt,
         "How to cut - a guide for the impatient beginner"},
        // A tail of four words stays, unless it is the site's name.
        {"Ten ways to edit faster | The Studio Blog Team", std::nullopt,
         "Ten ways to edit faster | The Studio Blog Team"},
        {"Ten ways to edit faster | The Studio Blog Team", "The Studio Blog Team",
         "Ten ways to edit faster"},
        {"Ten ways to edit faster | blog", std::nullopt, "Ten ways to edit faster | blog"},
        {"Ten ways to edit faster - Tips | Studio Blog", "Studio Blog", "Ten ways to edit faster"},
        {"Ten ways to edit faster \xE2\x80\x94 Studio", std::nullopt, "Ten ways to edit faster"},
        {"Ten ways to edit faster \xC2\xB7 Studio", std::nullopt, "Ten ways to edit faster"},
        {"Short | A much longer tail", std::nullopt, "Short | A much longer tail"},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The optional has to be converted by hand, since `c.site` holds a string and the call
        // takes a view. The view points into `cases`, which outlives the call.
        EXPECT_EQ(cw::trimSiteName(
                      c.title, c.site ? std::optional<std::string_view>(*c.site) : std::nullopt),
                  c.trimmed)
            << c.title;
    }
    // Thousands of trailing parts are cut one after the other, each place found once.
    std::string many = "The headline of the page";
    // This adds 350,000 bytes of tail. Searching the title again from its start at each cut would
    // read about 50,000 times 175,000 bytes, close to nine billion.
    for (int i = 0; i < 50000; ++i) many += " | Site";
    EXPECT_EQ(cw::trimSiteName(many, std::string_view("site")), "The headline of the page");
}

TEST(CarouselPage, ReadsMetaTags) {
    // The tags mix quote styles, letter cases, an empty value, a repeated attribute and a tag with
    // both a name and a property, so that each lookup below rests on one rule.
    const std::string html =
        "<head><meta charset='utf-8'><META Property=\"OG:Title\" content='Single &amp; quoted'>"
        "<meta name=\"description\" content=\"\"><meta name=\"Description\" "
        "content=\"  Second \n one \"><meta property=\"og:site_name\" content=\"A\" "
        "content=\"B\"><meta name=\"x\" property=\"y\" content=\"named\"></head>";
    EXPECT_EQ(cw::metaContent(html, "og:title"), "Single & quoted");
    // The first description is empty and doesn't count, so the search goes on to the second, whose
    // blanks are then folded.
    EXPECT_EQ(cw::metaContent(html, "DESCRIPTION"), "Second one");
    EXPECT_EQ(cw::metaContent(html, "og:site_name"), "B");
    EXPECT_EQ(cw::metaContent(html, "x"), "named");
    // The name wins over the property when a tag has both, so this tag answers to "x" and can't be
    // found under "y".
    EXPECT_EQ(cw::metaContent(html, "y"), std::nullopt);
    EXPECT_EQ(cw::metaContent(html, "og:description"), std::nullopt);
}

TEST(CarouselPage, ReadableTextOfAFragment) {
    // The menu, script, comment and style are long enough to pass as lines, so their absence shows
    // that they are removed with their contents before lines are measured. "Short line." with 11
    // characters is dropped and "Twelve chars." with 13 is kept. The <br/> ends a line, which
    // leaves "Two?" alone and too short.
    const std::string html =
        "<nav>Home About Contact and a long menu line that is surely kept</nav>\n"
        "<p>A paragraph that is long enough to be kept in the text.</p>"
        "<p>Short line.</p><p>Too short</p><div>Twelve chars.</div>\n"
        "<SCRIPT type=x>var a = 'a script that would be long enough to keep';</SCRIPT>\n"
        "<!-- a comment that is long enough to be kept if it were text -->"
        "<li>Item that ends in a colon:</li>"
        "<style>\n.multi { line: style }\n</style>\n"
        "<p>Caf&eacute; &amp; cr&egrave;me, a line long enough to be kept.<br/>Two?</p>";
    EXPECT_EQ(cw::htmlToText(html),
              "A paragraph that is long enough to be kept in the text.\n"
              "Twelve chars.\n"
              "Item that ends in a colon:\n"
              "Caf\xC3\xA9 & cr\xC3\xA8me, a line long enough to be kept.");
}

// Numbers each paragraph from 0, so that a missing, repeated or misplaced one changes the text.
std::string paragraph(const std::string& words, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += "<p>" + words + " number " + std::to_string(i) + ".</p>";
    return out;
}

TEST(CarouselPage, ChoosesTheMainText) {
    const std::string shortArticle = "<article>" + paragraph("A short article", 1) + "</article>";
    const std::string longArticle =
        "<article class=a>" + paragraph("The longer article says more", 20) + "</article>";
    const std::string main =
        "<main>" + paragraph("Main text of the page that is longer", 40) + "</main>";
    const std::string head =
        "<html><head><title>Ten ways to edit faster | Studio Blog</title>"
        "<meta property=\"og:site_name\" content=\"Studio Blog\">"
        "<meta property=\"og:description\" content=\"Edit &amp; cut.\"></head><body>";

    // The longer article comes first and, at 400 characters or more, ends the search.
    const cw::Page page = cw::readPage(head + shortArticle + longArticle + main + "</body></html>");
    EXPECT_EQ(page.title, "Ten ways to edit faster");
    EXPECT_EQ(page.description, "Edit & cut.");
    // The article has 789 characters and the main text about 1,900. The article still wins,
    // because the search stops at the first candidate that reaches 400.
    EXPECT_EQ(page.text, cw::htmlToText(paragraph("The longer article says more", 20)));
    // The description and the text are joined by a blank line, and the title is left out. When
    // either part is empty the blank line goes too, as the last two checks of this test show.
    EXPECT_EQ(cw::joinPageText(page), "Edit & cut.\n\n" + page.text);

    // A short article gives way to a longer main text, and that to the body when longer still.
    const cw::Page fallback = cw::readPage(head + shortArticle + main + "</body></html>");
    EXPECT_EQ(fallback.text, cw::htmlToText(paragraph("Main text of the page that is longer", 40)));
    const std::string bodyOnly = "<p>" + std::string(30, 'x') + " body text that is kept.</p>";
    const cw::Page body = cw::readPage(head + shortArticle + bodyOnly + "</body>");
    // The body's text includes the article's: 25 characters, a line feed and 54 more make 80,
    // against 25 for the article alone.
    EXPECT_EQ(body.text, cw::htmlToText(paragraph("A short article", 1) + bodyOnly));

    // Without a <body> tag there is no text, even though words follow the title.
    const cw::Page bare = cw::readPage("<title> Just &amp;\n a title </title>no body at all");
    EXPECT_EQ(bare.title, "Just & a title");
    EXPECT_EQ(bare.description, "");
    EXPECT_EQ(bare.text, "");
    EXPECT_EQ(cw::joinPageText({"t", "", "text"}), "text");
    EXPECT_EQ(cw::joinPageText({"t", "d", ""}), "d");
}

TEST(CarouselPage, AllMatchesAreGroupOne) {
    // Letter case is ignored and the dot crosses line feeds. A group that matched nothing but took
    // part still gives an empty string.
    EXPECT_EQ(cw::allMatches("<B>one</b><b>t\nwo</B><b></b>", "<b>(.*?)</b>"),
              (std::vector<std::string>{"one", "t\nwo", ""}));
    // The match on "a" never enters group one, so it adds nothing to the list, not even an empty
    // string.
    EXPECT_EQ(cw::allMatches("ab", "a|(b)"), (std::vector<std::string>{"b"}));
    // A pattern that can't be compiled gives an empty list and no exception.
    EXPECT_TRUE(cw::allMatches("abc", "(unclosed").empty());
}

// The one-pass element search finds exactly what the lazy pattern finds, on texts full of
// unclosed, nested, line-broken and oddly cased tags.
TEST(CarouselPage, ElementSearchMatchesTheLazyPattern) {
    // Some pieces are halves: "<a" followed by "\n" and ">" becomes an opening tag that only
    // exists once the pieces are joined.
    const char16_t* pieces[] = {u"<a>", u"</a>", u"<A x=1>", u"</A>",  u"x",     u"\n",
                                u"<a",  u">",    u"<ab>",    u"</ab>", u"<a\n>", u"\r"};
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back on every run.
    std::mt19937 random(53);
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        for (const bool crossesLines : {true, false}) {
            // The first opening also accepts "<ab>"; the second, with its word boundary, does not.
            for (const std::u16string_view opening : {u"<a[^>]*>", u"<a\\b[^>]*>"}) {
                std::u16string lazy = std::u16string(opening);
                lazy.insert(lazy.size(), u"(.*?)</a>");
                // `crossesLines` only governs the content between the tags. The opening's [^>]*
                // crosses line breaks either way, so "<a\n>" opens an element in both settings.
                TextPattern pattern(
                    lazy, {.caseInsensitive = true, .dotMatchesLineBreaks = crossesLines});
                const auto expected = pattern.findAll(text);
                ASSERT_TRUE(expected.has_value());
                const auto found = carousel::findElements(
                    text,
                    {.opening = opening, .closing = u"</a>", .contentCrossesLines = crossesLines});
                ASSERT_TRUE(found.has_value());
                // Stops the test on a difference in count, since the loop below indexes both lists
                // by the size of one.
                ASSERT_EQ(found->size(), expected->size()) << toUtf8(text);
                for (std::size_t i = 0; i < found->size(); ++i) {
                    EXPECT_EQ((*found)[i].whole, (*expected)[i].whole) << toUtf8(text);
                    EXPECT_EQ((*found)[i].content, (*expected)[i].groups[0]) << toUtf8(text);
                }
            }
        }
    }
}

// A 5 MB page of unclosed articles is read whole: no pattern runs out of its steps (the body,
// the elements removed and the line breaks are all found).
TEST(CarouselPage, AFiveMegabytePageOfUnclosedArticles) {
    std::string html =
        "<html><head><title>Many articles \xC2\xB7 Site</title></head><body class=\"page\">";
    std::string expected;
    const std::string line = "An article that is never closed, with a line long enough to keep";
    // Each turn adds about 148 bytes, which makes some 34,000 articles. A search that ran from
    // each opening tag to the end of the page would read the page thousands of times over.
    for (int i = 0; html.size() < 5'000'000; ++i) {
        const std::string text = line + " " + std::to_string(i) + ".";
        html += "<article><p>" + text +
                "</p><nav>A menu inside, long enough to be kept as text"
                "</nav><br>\n";
        // The line feed goes between lines, because the text read from a page doesn't end in one.
        if (!expected.empty()) expected += "\n";
        expected += text;
    }
    html += "</body><p>This sentence is outside the body and must not be read.</p></html>";
    const cw::Page page = cw::readPage(html);
    EXPECT_EQ(page.title, "Many articles");
    // Compares inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of text.
    EXPECT_TRUE(page.text == expected) << page.text.size() << " against " << expected.size();
}

}  // namespace
}  // namespace pelmora
