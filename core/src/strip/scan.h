#pragma once

#include <optional>

#include "strip/bytes.h"
#include "strip/records.h"

namespace qvn::strip {

/// Decodes a `TransferKind::Scan`, whole or not at all.
std::optional<DecodedScan> decode_scan(ByteView bytes);

}  // namespace qvn::strip
