#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace qvn::os {

/// E_INVALIDARG, the code of the refusals that are our own.
inline constexpr std::uint32_t kInvalidArgument = 0x8007'0057;

/// A failure that carries an HRESULT: "message (0x80070057)", or the code alone without a message.
std::unexpected<Error> com_error(std::uint32_t code, std::string_view message);

}  // namespace qvn::os
