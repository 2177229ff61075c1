#include "api/records/pairing.h"

#include "api/json/read.h"
#include "api/json/write.h"

namespace qvn::json {

using namespace api;

// clang-format off
template <>
constexpr auto schema<PairRequest> = record(
    "PairRequest",
    required("name", &PairRequest::name));

template <>
constexpr auto schema<PairStart> = record(
    "PairStart",
    required("code", &PairStart::code),
    required("pairId", &PairStart::pair_id),
    required("expires", &PairStart::expires));

template <>
constexpr auto schema<PairPoll> = record(
    "PairPoll",
    required("status", &PairPoll::status),
    optional("token", &PairPoll::token));
// clang-format on

}  // namespace qvn::json

namespace qvn::api {

std::string PairRequest::serialize() const {
    return json::write(*this);
}

Parsed<PairStart> client::parse_pair_start(std::string_view body) {
    return json::read<PairStart>(body);
}

Parsed<PairPoll> client::parse_pair_poll(std::string_view body) {
    return json::read<PairPoll>(body);
}

}  // namespace qvn::api
