// Asio's own code, compiled here once instead of in every file that awaits something.
#include <boost/asio/impl/src.hpp>
