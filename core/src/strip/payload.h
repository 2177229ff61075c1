#pragma once

#include <cstdint>

namespace qvn::strip {

/// What the addon says about itself, ten times a second. Times are the game server's Unix seconds,
/// 0 for none. Codes and bits stay numbers, since a newer addon may send some that we do not know.
struct AddonState {
    std::uint16_t addon_build = 0;
    std::uint8_t tick = 0;     ///< Rises with every update.
    std::uint8_t faction = 0;  ///< 1 Alliance, 2 Horde, 0 unknown.
    std::uint8_t ruleset = 0;  ///< 1 normal, 2 pvp, 3 rp, 0 unknown.
    std::uint8_t tables = 0;   ///< The state of the two price tables, as bits.
    std::uint16_t flags = 0;   ///< `AddonFlag` bits.
    std::uint32_t server_time = 0;
    std::uint32_t main_at = 0;  ///< The time of the shown market in the addon's own price table.
    std::uint32_t app_at = 0;   ///< The same in the table that we write.
    std::uint32_t last_scan_at = 0;
    std::uint32_t last_book_at = 0;
    std::uint8_t phase = 0;        ///< 0 idle, 1 browse, 2 wait, 3 read, 4 pack.
    std::uint8_t last_result = 0;  ///< How the last scan ended: 0 none, 1 complete, else why not.
    std::uint32_t progress = 0;    ///< Items done in this phase...
    std::uint32_t total = 0;       ///< ...out of so many.
    std::uint16_t last_items = 0;
    std::uint16_t backoff = 0;   ///< Seconds until the scanner may try again.
    std::uint16_t transfer = 0;  ///< The transfer on the bulk strip; 0 for none.
    std::uint16_t sent = 0;      ///< Its frames painted so far, over all passes.
    std::uint16_t chunks = 0;
    std::uint8_t passes = 0;  ///< Passes planned * 16 + the current pass.
    std::uint8_t stale = 0;   ///< The scanner's staleness setting, in minutes.
    std::uint16_t reserved = 0;

    bool operator==(const AddonState&) const = default;
};

enum class AddonFlag : std::uint16_t {
    StandingDown = 0x001,  ///< Another scanning addon is loaded, so ours leaves the work to it.
    AhOpen = 0x002,
    InCombat = 0x004,
    ScanOn = 0x008,
    BookOn = 0x010,
    LiveOn = 0x020,
    Throttled = 0x040,
    MissingApi = 0x080,
    Errors = 0x100,
    AppLoaded = 0x200,
};

constexpr bool has_flag(const AddonState& addon, AddonFlag flag) {
    return (addon.flags & static_cast<std::uint16_t>(flag)) != 0;
}

/// The content of one main frame.
struct StripPayload {
    std::uint8_t seq = 0;  ///< Rises with every changed frame, and wraps.
    std::uint8_t hdr_flags = 0;
    AddonState addon;

    bool operator==(const StripPayload&) const = default;
};

}  // namespace qvn::strip
