/*
 * Sifts the game out of the system's process list by file name alone and reduces the matches to
 * one id, so the answer does not depend on the order of the list.
 */
#include "os/game_process.h"

#include "base/text.h"

namespace qvn::os {

bool is_game_process_name(std::string_view name) {
    // The name is lowered first, so "WowClassic.exe" passes and "wow.txt" does not.
    const std::string lower = text::ascii_lower(name);
    return lower.starts_with("wow") && lower.ends_with(".exe");
}

std::optional<std::uint32_t> min_game_process(std::span<const ProcessEntry> processes) {
    std::optional<std::uint32_t> lowest;
    for (const auto& [id, name] : processes) {
        if (is_game_process_name(name) && (!lowest || id < *lowest)) lowest = id;
    }
    return lowest;
}

std::optional<std::uint32_t> game_process_running() {
    return min_game_process(list_processes());
}

}  // namespace qvn::os
