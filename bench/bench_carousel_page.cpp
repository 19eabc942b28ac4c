// Reading a web page for a carousel (title, description and main text picked out with ICU
// regular expressions), beside libxml2's HTML parser reading the same bytes to text, on pages of
// 100 KB, 1 MB and 5 MB and on a 5 MB page of unclosed <article> tags. The time per byte should
// stay flat: the ratio to libxml2 at 5 MB within 1.5 times the ratio at 100 KB.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "cloud/CarouselPage.h"

namespace pelmora {
namespace {

// A blog-like page: head with meta tags, a menu, an article of paragraphs with links and
// entities, a script and a footer, grown to `bytes`.
std::string typicalPage(std::size_t bytes) {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Ten ways to edit faster | "
        "Studio Blog</title><meta property=\"og:description\" content=\"Cut &amp; trim.\">"
        "<script>window.data = {\"a\": 1};</script><style>p { margin: 0 }</style></head><body>"
        "<nav><a href=\"/\">Home</a> <a href=\"/blog\">Blog</a></nav><main><article>";
    const std::string tail = "</article></main><footer>&copy; Studio</footer></body></html>";
    for (int i = 0; html.size() + tail.size() < bytes; ++i) {
        html += "<h2>Step " + std::to_string(i) +
                "</h2><p>Trim the silence at the start of "
                "each clip, then cut on the beat &mdash; it keeps the <a href=\"#\">rhythm</a> "
                "going and the viewer watching caf&eacute; scenes.</p>\n";
        if (i % 20 == 0)
            html += "<figure><img src=\"x.png\"><figcaption>A still</figcaption></figure>\n";
    }
    return html + tail;
}

// Thousands of <article> tags that are never closed.
std::string unclosedArticles(std::size_t bytes) {
    std::string html = "<html><head><title>Many articles</title></head><body>";
    for (int i = 0; html.size() < bytes; ++i) {
        html += "<article><p>An article that is never closed, line " + std::to_string(i) +
                ", long enough to be kept.</p>\n";
    }
    return html + "</body></html>";
}

// libxml2's text of the document: every text node outside scripts and styles.
void collectText(xmlNode* node, std::string& out) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE && n->content) {
            out += reinterpret_cast<const char*>(n->content);
        } else if (n->type == XML_ELEMENT_NODE) {
            const std::string name = reinterpret_cast<const char*>(n->name);
            if (name != "script" && name != "style") collectText(n->children, out);
        }
    }
}

std::string libxmlText(const std::string& html) {
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_NONET | XML_PARSE_HUGE);
    std::string text;
    if (doc) collectText(xmlDocGetRootElement(doc), text);
    xmlFreeDoc(doc);
    return text;
}

const std::string& page(int kind, std::size_t bytes) {
    static std::map<std::pair<int, std::size_t>, std::string> pages;
    auto& p = pages[{kind, bytes}];
    if (p.empty()) p = kind == 0 ? typicalPage(bytes) : unclosedArticles(bytes);
    return p;
}

void BM_ReadPage(benchmark::State& state) {
    const std::string& html =
        page(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        CarouselWriter::Page read = CarouselWriter::readPage(html);
        benchmark::DoNotOptimize(read.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}

void BM_LibxmlHtmlText(benchmark::State& state) {
    const std::string& html =
        page(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        std::string text = libxmlText(html);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}

// Kind 0: a typical page; kind 1: unclosed articles.
void pages(benchmark::internal::Benchmark* b) {
    b->ArgNames({"unclosed", "bytes"});
    for (const std::int64_t bytes : {100'000, 1'000'000, 5'000'000}) b->Args({0, bytes});
    b->Args({1, 5'000'000});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadPage)->Apply(pages);
BENCHMARK(BM_LibxmlHtmlText)->Apply(pages);

}  // namespace
}  // namespace pelmora
