/*
 * Throws the two failures of tuple reading from outside the templates, which pass in only the
 * sizes concerned.
 */
#include "api/json/read.h"

namespace qvn::json::detail {

void refuse_as_tuple(Parser& parser, std::size_t size) {
    parser.refuse_value({"a tuple of size ", fmt::to_string(size)});
}

void refuse_short_tuple(Parser& parser, std::size_t found, std::size_t size) {
    parser.refuse(fmt::format("invalid length {}, expected a tuple of size {}", found, size));
}

}  // namespace qvn::json::detail
