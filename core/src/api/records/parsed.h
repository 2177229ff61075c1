#pragma once

#include "api/json/error.h"
#include "base/result.h"

namespace qvn::api {

using json::JsonReadError;

/// What every reader makes of one whole body: the record, or no part of it. Readers check shapes
/// only; whether a version, market or address makes sense is for their callers to say.
template <class Record>
using Parsed = Result<Record, JsonReadError>;

}  // namespace qvn::api
