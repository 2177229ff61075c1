#include "prefs.h"

#include "api/json/read.h"
#include "base/fs.h"

namespace qvn {

template <>
constexpr auto json::schema<quillvane::Prefs> =
    json::record("Prefs", json::defaulted("firstRunDone", &quillvane::Prefs::first_run_done),
                 json::defaulted("reopen", &quillvane::Prefs::reopen));

}  // namespace qvn

namespace quillvane {
namespace {

using namespace qvn;

constexpr auto kFileName = "desktop.json";
constexpr auto kTemporaryName = "desktop.json.tmp";

}  // namespace

Result<Prefs> Prefs::from_json(std::string_view text) {
    const auto prefs = json::read<Prefs>(text);
    if (!prefs) return fail("{}", prefs.error());
    return *prefs;
}

Prefs load_prefs(const Path& folder) {
    const auto text = fs::read_file(folder / kFileName);
    return text ? Prefs::from_json(*text).value_or(Prefs{}) : Prefs{};
}

Result<void> save_prefs(const Prefs& prefs, const Path& folder) {
    TRY(fs::create_folders(folder));
    const std::string text = fmt::format("{{\n  \"firstRunDone\": {},\n  \"reopen\": {}\n}}",
                                         prefs.first_run_done, prefs.reopen);
    return fs::replace_file(folder / kFileName, folder / kTemporaryName, text);
}

}  // namespace quillvane
