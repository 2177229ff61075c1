#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/records/parsed.h"

namespace qvn::api {

struct PairRequest {
    std::string name;  ///< How the account's page will list this device.

    std::string serialize() const;
};

struct PairStart {
    std::string code;
    std::string pair_id;
    std::int64_t expires = 0;  ///< Unix milliseconds, by the service's clock.
    /// When the service answered, by its own clock, in Unix milliseconds: its Date header, which
    /// the answer may lack. The body does not hold it.
    std::optional<std::int64_t> answered;

    bool operator==(const PairStart&) const = default;
};

struct PairPoll {
    std::string status;  ///< "paired" once it is done; anything else means not yet.
    std::optional<std::string> token;

    bool operator==(const PairPoll&) const = default;
};

namespace client {

Parsed<PairStart> parse_pair_start(std::string_view body);
Parsed<PairPoll> parse_pair_poll(std::string_view body);

}  // namespace client
}  // namespace qvn::api
