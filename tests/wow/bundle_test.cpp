/*
 * Compares the bundle built into the program with the addon's sources, then checks how a bundle's
 * id and version are derived. The sources are read through the relative path "addon/", so the test
 * has to run from the folder that holds it.
 */
#include "wow/bundle.h"

#include "support/support.h"

namespace qvn::wow::addon {
namespace {

/// The files below a folder of the repository's addon, named as a bundle names them.
void list_sources(const std::string& prefix, std::vector<std::string>& names) {
    for (const Path& entry : test::must(fs::list("addon/" + prefix))) {
        const std::string name = prefix + path_text(entry);
        // The prefix passed down ends in a slash, so a nested file gets a name such as
        // "Core/New.lua".
        if (fs::is_folder("addon/" + name)) {
            list_sources(name + '/', names);
        } else {
            names.push_back(name);
        }
    }
}

TEST(Bundle, CarriesTheWholeAddonWithItsPlaceholdersFilled) {
    std::vector<std::string> sources;
    list_sources("", sources);
    // Walking folder by folder can give "A/b" before "A.lua", but '.' sorts before '/', so whole
    // names need a sort of their own. `carried` is not sorted, which makes the comparison below
    // check the bundle's order too.
    std::ranges::sort(sources);

    std::vector<std::string> carried;
    for (const auto& [name, content] : bundle().files) {
        const std::string source = test::must(fs::read_file("addon/" + carried.emplace_back(name)));
        // Checks both ways: a file with a placeholder must differ from its source, and one without
        // must be the same byte for byte.
        EXPECT_EQ(content == source, !source.contains("@QVN_")) << name;
        EXPECT_FALSE(content.contains("@QVN_")) << name;
    }
    EXPECT_EQ(carried, sources);
    EXPECT_EQ(bundle_version(bundle()), "0.1.0");
}

TEST(Bundle, ItsIdIsADigestOfTheFilesInNameOrder) {
    // Given out of order on purpose: "A" has to be digested before "A/b". The id is 12 hex digits,
    // fewer than the 64 that sha256sum prints.
    const EmbeddedFile files[] = {{"A/b", ""}, {"A", "hi"}};
    // printf 'A\0\2\0\0\0\0\0\0\0\0hiA/b\0\0\0\0\0\0\0\0\0\0' | sha256sum
    EXPECT_EQ(bundle_id(files), "7f585e2eccb9");
    EXPECT_EQ(bundle_version(Bundle(files)), std::nullopt);
}

TEST(Toc, TheFirstLineThatGivesTheKeyAValueWins) {
    // A value loses the blanks around it, no-break spaces included, and starts after the first
    // colon, so ":a:b " gives "a:b". An empty value is passed over for the next line. The last
    // case has near misses: a longer key, another case, a wrong number of '#' and no colon.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"## Title: x\r\n## Version: 1.2 beta\r\n## Version: 3\r\n", "1.2 beta"},
        {" \t##Version\u00A0 :a:b ", "a:b"},
        {"## Version: \n## Version: 2", "2"},
        {"## Versions: 1\n## version: 1\n# Version: 1\nVersion: 1\n## Version 1", std::nullopt},
    };
    for (const auto& [toc, version] : cases) EXPECT_EQ(toc_field(toc, "Version"), version) << toc;
}

}  // namespace
}  // namespace qvn::wow::addon
