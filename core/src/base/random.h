#pragma once

#include <cstdint>
#include <functional>

namespace qvn {

/// A uniform draw from 0 to `highest`, both included, by this thread's generator. Not for secrets.
std::uint64_t random_up_to(std::uint64_t highest);

/// `random_up_to`, or a test's stand-in for it.
using Random = std::function<std::uint64_t(std::uint64_t highest)>;

}  // namespace qvn
