#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/prices.h"

namespace qvn::api {

/// A `Checkpoint` as the websocket announces it; only its name in error texts differs.
struct LiveCheckpoint : Checkpoint {
    bool operator==(const LiveCheckpoint&) const = default;
};

/// One text message of the live websocket. Its key "t" names the kind.
struct LiveMessage {
    /// A kind that this version does not know.
    struct Other {
        bool operator==(const Other&) const = default;
    };

    /// What the service has for the market at the moment of connecting.
    struct Hello {
        std::string market;
        std::uint64_t seq = 0;
        std::optional<LiveCheckpoint> checkpoint;
        std::vector<ChangeRef> changes;
        std::vector<std::string> features;

        bool operator==(const Hello&) const = default;
    };

    /// One new change.
    struct Ah {
        std::string market;
        std::uint64_t seq = 0;
        std::optional<std::string> url;
        std::int64_t at = 0;

        bool operator==(const Ah&) const = default;
    };

    /// The account's features have changed.
    struct Roles {
        std::vector<std::string> features;

        bool operator==(const Roles&) const = default;
    };

    using Kind = std::variant<Other, Hello, Ah, Roles>;

    /// The kind that a tag names, with its fields still empty.
    static Kind tag_from_str(std::string_view tag);

    Kind kind;

    bool operator==(const LiveMessage&) const = default;
};

namespace client {

/// The tag may stand anywhere, so the fields are read only after the whole message was seen; a
/// failure among them has no position.
Parsed<LiveMessage> parse_live_message(std::string_view text);

}  // namespace client
}  // namespace qvn::api
