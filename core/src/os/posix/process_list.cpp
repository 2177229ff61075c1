#include "os/process_list.h"

#include <optional>
#include <string_view>

#include "base/fs.h"
#include "base/text.h"

namespace qvn::os {
namespace {

/// The name in a line "id (name) state ...", unless the process has ended and waits to be reaped.
std::optional<std::string_view> living_name(std::string_view stat) {
    // The name may itself hold brackets; nothing after it does.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos || open > close) return std::nullopt;
    const auto rest = stat.substr(close);
    if (rest.starts_with(") Z") || rest.starts_with(") X")) return std::nullopt;
    return stat.substr(open + 1, close - open - 1);
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
    const Path proc = "/proc";
    std::vector<ProcessEntry> processes;
    for (const Path& entry : fs::list(proc).value_or(std::vector<Path>{})) {
        const auto id = text::parse_u64(entry.native());
        if (!id) continue;
        const auto stat = fs::read_file(proc / entry / "stat");
        if (!stat) continue;
        if (const auto name = living_name(*stat)) {
            processes.push_back({static_cast<std::uint32_t>(*id), std::string(*name)});
        }
    }
    return processes;
}

}  // namespace qvn::os
