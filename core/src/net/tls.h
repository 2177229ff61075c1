#pragma once

#include "base/result.h"

namespace qvn::net {

/// Readies libcurl and the system's TLS for the whole process. Only the first call does anything,
/// and every client makes one; `main` makes it earlier, while there is no other thread.
Result<void> install_tls_provider();

}  // namespace qvn::net
