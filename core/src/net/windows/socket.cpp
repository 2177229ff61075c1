#include "net/socket.h"

namespace qvn::net {

using boost::asio::ip::tcp;

namespace {

boost::system::error_code try_bind(tcp::acceptor& acceptor, const tcp::endpoint& address,
                                   BOOL exclusive) {
    setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    boost::system::error_code error;
    acceptor.bind(address, error);
    return error;
}

}  // namespace

void keep_from_children(NativeSocket socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

boost::system::error_code bind_alone(tcp::acceptor& acceptor, const tcp::endpoint& address) {
    // Closed connections that linger can refuse an exclusive bind. A plain one gets past them, and
    // still fails beside a listener. SO_REUSEADDR is no way out: here it takes over a port in use.
    const auto error = try_bind(acceptor, address, TRUE);
    return error ? try_bind(acceptor, address, FALSE) : error;
}

}  // namespace qvn::net
