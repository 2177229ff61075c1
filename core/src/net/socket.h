#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace qvn::net {

using NativeSocket = boost::asio::detail::socket_type;

/// Keeps a socket out of the programs that we start, which would hold its port after we are gone.
void keep_from_children(NativeSocket socket);

/// Probes a connection that has gone quiet, so that one lost without a word from the peer ends
/// within about a minute. A setting that the system refuses keeps the system's value.
void keep_alive(NativeSocket socket);

/// Binds an open acceptor so that nobody can bind beside it, and yet the connections that a stopped
/// server has left closing are no obstacle.
boost::system::error_code bind_alone(boost::asio::ip::tcp::acceptor& acceptor,
                                     const boost::asio::ip::tcp::endpoint& address);

}  // namespace qvn::net
