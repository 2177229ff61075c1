#pragma once

#include <optional>

#include "strip/bytes.h"
#include "strip/records.h"

namespace qvn::strip::catalogue {

/// Decodes a `TransferKind::Catalogue`, whole or not at all.
std::optional<DecodedCatalogue> decode_catalogue(ByteView bytes);

}  // namespace qvn::strip::catalogue
