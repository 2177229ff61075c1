#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "os/process_list.h"

/// Whether the game runs. Nothing is remembered between calls, and any thread may ask.
namespace qvn::os {

/// Whether a file name is that of one of the game's executables, such as "WowClassic.exe".
bool is_game_process_name(std::string_view name);

/// The lowest id among the game's processes in `processes`.
std::optional<std::uint32_t> min_game_process(std::span<const ProcessEntry> processes);

/// The lowest id among the game's running processes. Blocks while it walks the system's list.
std::optional<std::uint32_t> game_process_running();

inline bool game_running() {
    return game_process_running().has_value();
}

}  // namespace qvn::os
