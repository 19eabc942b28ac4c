/*
 * Checks the string rules that decide which file names and extensions are accepted, without
 * touching the disk. A name is either taken whole or refused, and joining it to a folder must give
 * the same verdict as the plain check. Sanitizing takes a bare extension and may refuse it,
 * whereas reading the extension of a path always gives a string, empty when there is none.
 */
#include "platform/core/FileNames.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(FileNames, PlainNamesOnly) {
    // Names are std::string so that a row can hold a NUL: without the explicit length, "a\0b.png"
    // would end at "a", which is a plain name.
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"0E5C8E0B-4F7A-4C39-9C1D-3B3E5A8B9F10.png", true},
        {"Holiday clip.mov", true},
        {".hidden", true},
        {"été.jpg", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../library.json", false},
        {"Media/x.png", false},
        {"/etc/passwd", false},
        {"a\\b.png", false},
        {std::string("a\0b.png", 7), false},
        {"line\nbreak", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name;
        EXPECT_EQ(joinPlainFileName("/data/Media", c.name).has_value(), c.plain) << c.name;
    }
    EXPECT_EQ(joinPlainFileName("/data/Media", "a.png"),
              std::filesystem::path("/data/Media/a.png"));
}

TEST(FileNames, ExtensionsAreShortLowerCaseAlphanumerics) {
    // Only letter case is altered; anything else unfit refuses the whole text, so "tar.gz" is not
    // cut to "gz". Ten characters pass and eleven don't.
    const struct {
        std::string extension;
        std::optional<std::string> sanitized;
    } cases[] = {
        {"png", "png"},
        {"MOV", "mov"},
        {"M4a", "m4a"},
        {"3gp", "3gp"},
        {"abcdefghij", "abcdefghij"},
        {"abcdefghijk", std::nullopt},
        {"", std::nullopt},
        {".png", std::nullopt},
        {"png/../x", std::nullopt},
        {"tar.gz", std::nullopt},
        {"p g", std::nullopt},
        {std::string("png\0", 4), std::nullopt},
        {"jpé", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeExtension(c.extension), c.sanitized) << c.extension;
}

// Only a dot inside the last component counts: the one in "/a.b/noextension" belongs to a folder,
// and the leading one in ".hidden" starts a name.
TEST(FileNames, LowercaseExtensionOfLastComponent) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/a/Holiday clip.MOV", "mov"},
        {"scene.USDZ", "usdz"},
        {"archive.tar.GZ", "gz"},
        {"/a.b/noextension", ""},
        {".hidden", ""},
        {"name.", ""},
        {"/folder/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lowercaseExtension(c.path), c.extension) << c.path;
}

}  // namespace
}  // namespace pelmora
