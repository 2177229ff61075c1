// Any bytes give each reader a record or an error, and the readers agree with another parser.

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "api/exchange.h"
#include "api/json/read.h"
#include "api/records/account.h"
#include "api/records/books.h"
#include "api/records/live.h"
#include "api/records/names.h"
#include "api/records/pairing.h"

namespace {

using namespace qvn;
using namespace qvn::api;

void require(bool holds) {
    if (!holds) std::abort();
}

bool passes(std::string_view text, void (json::Parser::*pass)()) {
    const auto take = [pass](json::Parser& parser) {
        (parser.*pass)();
        return true;
    };
    return json::read_with(text, take).has_value();
}

/// The other parser allows a byte-order mark, stops at a zero byte and has no limit on nesting.
bool is_comparable(std::string_view text) {
    return !text.starts_with("\xEF") && !text.contains('\0') &&
           std::ranges::count(text, '[') + std::ranges::count(text, '{') < 128;
}

void compare_with_other_parser(std::string_view text) {
    const auto theirs = nlohmann::json::parse(text, nullptr, false);
    require(passes(text, &json::Parser::check_value) == !theirs.is_discarded());
    if (const auto numbers = json::read<std::vector<std::int64_t>>(text)) {
        require(theirs == *numbers);
    }
    if (const auto string = json::read<std::string>(text)) require(theirs == *string);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const bool well_formed = passes(text, &json::Parser::skip_value);
    const auto try_readers = [&](auto... readers) {
        (require(!readers(text) || well_formed), ...);
    };
    try_readers(client::parse_snapshot, client::parse_table_answer, client::parse_snapshot_pointer,
                client::parse_files_answer, client::parse_change, client::parse_live_message,
                client::parse_server_config, client::parse_me, client::parse_markets_answer,
                client::parse_upload_answer, client::parse_seen_answer, client::parse_pair_start,
                client::parse_pair_poll, parse_items_file);

    if (const auto book = parse_book(text)) require(parse_book(book->serialize()) == book);
    if (const auto index = parse_index(text))
        require(parse_index(serialize_index(*index)) == index);
    require(!client::check_response({.status = 500, .body = std::string(text)}));
    if (is_comparable(text)) compare_with_other_parser(text);
    return 0;
}
