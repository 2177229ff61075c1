#pragma once

#include "api/json/schema.h"
#include "api/records/prices.h"

namespace qvn::json {

/// Both the file list and the live messages hold these.
template <>
inline constexpr auto schema<api::ChangeRef> = tuple(&api::ChangeRef::seq, &api::ChangeRef::url);

}  // namespace qvn::json
