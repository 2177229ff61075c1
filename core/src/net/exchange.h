#pragma once

#include "async/task.h"
#include "net/http.h"
#include "net/transport.h"

namespace qvn::net {

/// Sends one request and reads its answer, by `deadline`, or later for a body that keeps the
/// client's pace. A redirect is returned without its body.
Task<Result<Response>> exchange(const Transport& transport, const Request& request,
                                Instant deadline);

/// Whether `response` sends the client on to another address.
bool is_redirect(const Response& response);

}  // namespace qvn::net
