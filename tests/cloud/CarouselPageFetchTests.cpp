/*
 * Fetches pages from a local HTTP server through fetchPage and checks the headers sent, the
 * character set chosen, the cut after the first 5 MiB and the kinds of failure. PageServer
 * registers its pages in the constructor and starts listening only after that, and each fixture
 * test gets a new server and client. The last test gives decodePageBytes a few bytes directly, to
 * show the same decoding rules without a server.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "cloud/CarouselPage.h"
#include "cloud/CarouselTaskRun.h"
#include "model/AIError.h"
#include "platform/net/HttpClient.h"
#include "support/HttpTestServer.h"

namespace pelmora {
namespace {

namespace cw = CarouselWriter;
using testing::thrownText;
using testing::runTask;

// Enough text that a page holding it isn't refused for having too little. The 404 page holds it
// too, so its failure comes from the status alone.
const std::string kArticle =
    "<p>The first paragraph of the article tells the reader what it is about.</p>"
    "<p>A second paragraph goes on with more words for the page.</p>";

// Pages served on 127.0.0.1, each with its own type and bytes.
class PageServer {
public:
    PageServer() {
        // The handler captures path, type and body by value, because it runs after this
        // constructor's locals are gone.
        const auto serve = [this](const std::string& path, int status, std::string type,
                                  std::string body) {
            server_.server().Get(
                path, [=, this](const httplib::Request& request, httplib::Response& response) {
                    {
                        // Requests are handled on the server's side while the test reads the
                        // headers in lastHeaders, so both take the lock.
                        std::lock_guard lock(mutex_);
                        userAgent_ = request.get_header_value("User-Agent");
                        accept_ = request.get_header_value("Accept");
                    }
                    response.status = status;
                    response.set_content(body, type);
                });
        };
        serve("/missing", 404, "text/html", "<html><body>" + kArticle + "</body></html>");
        // "é" and curly quotes as Windows-1252 bytes, named by the answer.
        serve("/cp1252", 200, "text/html; charset=windows-1252",
              "<title>Caf\xE9 \x93notes\x94</title><body><p>Le caf\xE9 est pr\xEAt, et la "
              "cr\xE8me aussi, depuis ce matin.</p>" +
                  kArticle + "</body>");
        serve("/utf8", 200, "text/html",
              "<title>Caf\xC3\xA9 notes</title><body><p>Le caf\xC3\xA9 est pr\xC3\xAAt, et la "
              "cr\xC3\xA8me aussi, depuis ce matin.</p>" +
                  kArticle + "</body>");
        // Not UTF-8 (a lone 0xE9), and no charset named: read as Latin-1.
        serve("/latin1", 200, "text/html",
              "<title>Caf\xE9 notes</title><body><p>Le caf\xE9 est pr\xEAt, et la "
              "cr\xE8me aussi, depuis ce matin.</p>" +
                  kArticle + "</body>");
        serve("/script", 200, "text/html",
              "<html><head><title>App</title><script>render(document.getElementById('root'))"
              "</script></head><body><div id=\"root\"></div></body></html>");
        // Past 5 MiB nothing is read: the closing tags and the last sentence lie beyond.
        std::string big = "<html><head><title>A long page to read</title></head><body>";
        // Each row is 69 bytes, so the loop stops with more than 331 bytes left before the limit,
        // which is room for the run of two-byte characters.
        while (big.size() < cw::pageBytesRead - 400)
            big += "<p>" + std::string(60, 'w') + ".</p>\n";
        // The cut falls inside a two-byte character.
        big += "<p>";
        // An even number of bytes left would let the characters end exactly at the limit. One more
        // byte makes it odd: with 340 left, the "a" leaves 339, which is 169 whole characters and
        // half of another.
        if ((cw::pageBytesRead - big.size()) % 2 == 0) big += "a";
        while (big.size() < cw::pageBytesRead + 10) big += "\xC3\xA9";
        big += ".</p>";
        big += "<p>A sentence past the first five mebibytes that is never read.</p>";
        // Larger than any answer is otherwise allowed to be: only the start is downloaded.
        big += std::string(17 * 1024 * 1024, ' ') + "</body></html>";
        serve("/big", 200, "text/html; charset=utf-8", big);
        server_.start();
    }
    std::string url(const std::string& path) const { return server_.url() + path; }
    std::pair<std::string, std::string> lastHeaders() {
        std::lock_guard lock(mutex_);
        return {userAgent_, accept_};
    }

private:
    // Declared before the server so that they are destroyed after it, since its handlers use them.
    std::mutex mutex_;
    std::string userAgent_, accept_;
    testing::HttpTestServer server_;
};

class CarouselPageFetch : public ::testing::Test {
protected:
    TaskResult<cw::Page> fetch(const std::string& path) {
        return runTask(cw::fetchPage(pages.url(path), http));
    }
    PageServer pages;
    HttpClient http;
};

TEST_F(CarouselPageFetch, AsksAsABrowserAndReadsEachCharacterSet) {
    struct Case {
        std::string path;
        std::string title;
    };
    // Bytes 0x93 and 0x94 are curly quotes in Windows-1252 but control characters in Latin-1, so
    // the first title shows that the named set was really used.
    const Case cases[] = {
        {"/cp1252", "Caf\xC3\xA9 \xE2\x80\x9Cnotes\xE2\x80\x9D"},
        {"/utf8", "Caf\xC3\xA9 notes"},
        {"/latin1", "Caf\xC3\xA9 notes"},
    };
    for (const Case& c : cases) {
        auto result = fetch(c.path);
        ASSERT_FALSE(result.failed()) << c.path << ": " << thrownText(result);
        const cw::Page page = result.get();
        EXPECT_EQ(page.title, c.title) << c.path;
        EXPECT_TRUE(page.text.starts_with(
            "Le caf\xC3\xA9 est pr\xC3\xAAt, et la cr\xC3\xA8me aussi, depuis ce matin.\n"))
            << c.path << ": " << page.text;
        const auto [agent, accept] = pages.lastHeaders();
        EXPECT_EQ(agent, cw::pageUserAgent);
        EXPECT_EQ(accept, "text/html,application/xhtml+xml");
    }
    EXPECT_EQ(cw::pageUserAgent,
              "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
              "Gecko) Version/18.0 Safari/605.1.15");
}

TEST_F(CarouselPageFetch, ErrorsAndPagesWithoutText) {
    auto missing = fetch("/missing");
    ASSERT_TRUE(missing.failed());
    EXPECT_EQ(thrownText(missing),
              "This page answered with an error (404). Paste its text instead.");
    // The answer is a 200, but the body has only an empty div, and neither the title nor the
    // script counts as text to read.
    auto script = fetch("/script");
    ASSERT_TRUE(script.failed());
    EXPECT_EQ(thrownText(script),
              "This page gives too little text to read (it may need a browser to show). Paste its "
              "text instead.");
    // The message alone doesn't show the type of the error, so it is thrown again and caught by
    // type.
    try {
        std::rethrow_exception(script.error());
    } catch (const AIError&) {
    } catch (...) {
        ADD_FAILURE() << "not an AIError";
    }
    // Nothing listens on a closed port: the transport's own failure comes through.
    auto refused = runTask(cw::fetchPage("http://127.0.0.1:1/", http));
    ASSERT_TRUE(refused.failed());
    try {
        std::rethrow_exception(refused.error());
    } catch (const HttpTransportError&) {
    } catch (...) {
        ADD_FAILURE() << "not the transport's error";
    }
}

TEST_F(CarouselPageFetch, ReadsOnlyTheFirstFiveMebibytes) {
    auto result = fetch("/big");
    ASSERT_FALSE(result.failed()) << thrownText(result);
    const cw::Page page = result.get();
    EXPECT_EQ(page.title, "A long page to read");
    // These words stand only in the sentence placed after the cut.
    EXPECT_EQ(page.text.find("never read"), std::string::npos);
    // Cut inside a two-byte character: the characters before it are read as UTF-8 still.
    EXPECT_TRUE(page.text.ends_with("\xC3\xA9\xC3\xA9\xC3\xA9"))
        << page.text.substr(page.text.size() - 20);
    // C3 83 is what the first byte of "é" becomes when UTF-8 is taken for Latin-1. Finding none
    // shows that the half character at the cut didn't turn the whole page into Latin-1.
    EXPECT_EQ(page.text.find("\xC3\x83"), std::string::npos);
}

TEST(CarouselPageBytes, CharacterSetsAndCuts) {
    EXPECT_EQ(cw::decodePageBytes("caf\xE9", "text/html; charset=ISO-8859-1", false),
              "caf\xC3\xA9");
    // The charset is found whatever the case of its name, and with spaces and quotes around it.
    EXPECT_EQ(cw::decodePageBytes("caf\xE9", "text/html;Charset = \"windows-1252\" ", false),
              "caf\xC3\xA9");
    // An unknown charset name is passed over, and bytes that are valid UTF-8 are kept as they are.
    EXPECT_EQ(cw::decodePageBytes("caf\xC3\xA9", "text/html; charset=bogus", false), "caf\xC3\xA9");
    // A cut inside a character drops it; without a cut the same bytes are not UTF-8.
    EXPECT_EQ(cw::decodePageBytes("caf\xC3", "text/html", true), "caf");
    // Read as Latin-1, the lone 0xC3 is U+00C3, which is C3 83 in UTF-8.
    EXPECT_EQ(cw::decodePageBytes("caf\xC3", "text/html", false), "caf\xC3\x83");
    EXPECT_EQ(cw::decodePageBytes("", "", false), "");
}

}  // namespace
}  // namespace pelmora
