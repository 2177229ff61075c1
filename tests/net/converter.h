#pragma once

#include <string_view>
#include <vector>

/// What tells the platforms' converters of international names apart.
namespace qvn::net {

/// Hosts that this platform reads as the URL Standard does, and IDNA2003 read otherwise: among them
/// the deviations ß, final sigma and the two joiners, which keep labels of their own.
std::vector<std::string_view> hosts_that_idna2003_read_otherwise();

/// Hosts that browsers read and this platform refuses, since its converter could only read them by
/// mapping a deviation away, which would name another host.
std::vector<std::string_view> hosts_refused_for_a_deviation();

}  // namespace qvn::net
