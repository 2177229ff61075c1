#include "net/converter.h"

namespace qvn::net {

// Wine's converter still follows IDNA2003, which maps ß to ss, so that these rows would test Wine
// rather than this program.
std::vector<std::string_view> hosts_that_idna2003_read_otherwise() {
    return {};
}

// The system's converter is asked once, and has no fallback to keep from a deviation.
std::vector<std::string_view> hosts_refused_for_a_deviation() {
    return {};
}

}  // namespace qvn::net
