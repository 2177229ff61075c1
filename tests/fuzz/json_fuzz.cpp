// Any bytes give each reader a record or an error, and the readers agree with another parser.

#include <algorithm>
#include <array>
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

// Aborting is what the fuzzer records as a finding, and unlike `assert` it works in every build.
void require(bool holds) {
    if (!holds) std::abort();
}

// Turns a reader into a plain function from text to bool, so that readers of different record
// types fit into one array.
template <auto Reader>
bool accepts(std::string_view text) {
    return Reader(text).has_value();
}

// A status of 500 makes `check_response` fail whatever the body holds, so `error()` is there to be
// read. Only a body that was understood supplies a code.
bool explains_a_refusal(std::string_view text) {
    return client::check_response({.status = 500, .body = std::string(text)})
        .error()
        .code.has_value();
}

constexpr std::array kReaders{
    accepts<client::parse_snapshot>,
    accepts<client::parse_table_answer>,
    accepts<client::parse_snapshot_pointer>,
    accepts<client::parse_files_answer>,
    accepts<client::parse_change>,
    accepts<client::parse_live_message>,
    accepts<client::parse_server_config>,
    accepts<client::parse_me>,
    accepts<client::parse_markets_answer>,
    accepts<client::parse_upload_answer>,
    accepts<client::parse_seen_answer>,
    accepts<client::parse_pair_start>,
    accepts<client::parse_pair_poll>,
    accepts<parse_items_file>,
    accepts<parse_book>,
    accepts<parse_index>,
    explains_a_refusal,
};

bool passes(std::string_view text, void (json::Parser::*pass)()) {
    const auto take = [pass](json::Parser& parser) {
        (parser.*pass)();
        // The value only says that the pass came to its end; a failed pass shows as an error of
        // `read_with`.
        return true;
    };
    return json::read_with(text, take).has_value();
}

/// The other parser allows a byte-order mark, stops at a zero byte and has no limit on nesting.
bool is_comparable(std::string_view text) {
    // Counting the opening brackets bounds the nesting from above, even when some stand inside
    // strings: fewer than 128 of them cannot nest 128 deep.
    return !text.starts_with("\xEF") && !text.contains('\0') &&
           std::ranges::count(text, '[') + std::ranges::count(text, '{') < 128;
}

void compare_with_other_parser(std::string_view text) {
    // The last argument turns exceptions off, so bad text gives a discarded value instead.
    const auto theirs = nlohmann::json::parse(text, nullptr, false);
    require(passes(text, &json::Parser::check_value) == !theirs.is_discarded());
    // Values are compared only where our typed reader accepts the text; other valid JSON is
    // compared just by whether it parses.
    if (const auto numbers = json::read<std::vector<std::int64_t>>(text)) {
        require(theirs == *numbers);
    }
    if (const auto string = json::read<std::string>(text)) require(theirs == *string);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (passes(text, &json::Parser::skip_value)) {
        // The answers are ignored, since valid JSON need not be any of these records. Only a crash
        // counts here, and a book that changes when written and read again.
        for (const auto reader : kReaders) reader(text);
        if (const auto book = parse_book(text)) require(parse_book(book->serialize()) == book);
    } else {
        // Failing is slow under the sanitizers and most inputs fail, so each goes to one reader.
        require(!kReaders[size % kReaders.size()](text));
    }
    if (is_comparable(text)) compare_with_other_parser(text);
    return 0;
}
