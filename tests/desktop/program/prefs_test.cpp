#include "prefs.h"

#include "support/support.h"

namespace quillvane {
namespace {

using qvn::test::must;
using qvn::test::TempFolder;

TEST(Prefs, AnythingButAWellFormedFileIsAFirstRun) {
    const std::pair<std::string, Prefs> cases[] = {
        {" {\"firstRunDone\": true, \"reopen\": true}\r\n", {true, true}},
        {R"({"reopen": true})", {false, true}},
        {R"({"first\u0052unDone": true, "extra": [{"a": null}, -1e9]})", {true, false}},
        {R"({"FirstRunDone": true, "reopen": true})", {false, true}},
        {"[true]", {true, false}},
        {"[false, true]", {false, true}},
        {"[true, true, true]", {}},
        {R"({"firstRunDone": true, "firstRunDone": true})", {}},
        {R"({"firstRunDone": true, "reopen": null})", {}},
        {R"({"firstRunDone": true,})", {}},
        {R"({"firstRunDone": true}{})", {}},
        {"{\"firstRunDone\": true, \"\xFF\": 1}", {}},
        {"\xEF\xBB\xBF[true]", {}},
        {"true", {}},
        {"", {}},
    };
    const TempFolder folder;
    EXPECT_EQ(load_prefs(folder.path()), Prefs{});
    for (const auto& [text, prefs] : cases) {
        folder.write("desktop.json", text);
        EXPECT_EQ(load_prefs(folder.path()), prefs) << text;
    }
}

TEST(Prefs, SavingWritesFourLinesThroughATemporaryFile) {
    const TempFolder temp;
    must(save_prefs({.first_run_done = true}, temp / "new"));
    const std::string saved = "{\n  \"firstRunDone\": true,\n  \"reopen\": false\n}";
    EXPECT_EQ(temp.read("new/desktop.json"), saved);

    temp.write("new/desktop.json.tmp/in the way", "");
    EXPECT_FALSE(save_prefs({}, temp / "new"));
    EXPECT_EQ(temp.read("new/desktop.json"), saved);
}

}  // namespace
}  // namespace quillvane
