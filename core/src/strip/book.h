#pragma once

#include <optional>

#include "strip/bytes.h"
#include "strip/records.h"

namespace qvn::strip::book {

/// Decodes a `TransferKind::Book`, `BookWithBids` or `StreamedBook`, whole or not at all. The first
/// two may have no entries.
std::optional<DecodedBook> decode_book(ByteView bytes);

}  // namespace qvn::strip::book
