#include "net/socket.h"

#include <fcntl.h>

namespace qvn::net {

using boost::asio::ip::tcp;

void keep_from_children(NativeSocket socket) {
    fcntl(socket, F_SETFD, FD_CLOEXEC);
}

boost::system::error_code bind_alone(tcp::acceptor& acceptor, const tcp::endpoint& address) {
    boost::system::error_code error;
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(address, error);
    return error;
}

}  // namespace qvn::net
