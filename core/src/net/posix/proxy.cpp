#include "net/proxy.h"

namespace qvn::net {

// Here the environment is the system's setting.
SystemProxy system_proxy() {
    return {};
}

}  // namespace qvn::net
