/*
 * Declares a one-shot SHA-256 over bytes already in memory.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qvn {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace qvn
