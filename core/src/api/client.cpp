/*
 * Builds each request, sends it through `http_`, and turns the answer into a record or an
 * `ApiError`. Most routes of the web API go through `read_json`, which chains `send`,
 * `check_response` and `parse`. The CDN's files go through `fetch_cdn`, which chains `download`,
 * an unpacking step for gzip and `parse`. `files`, `items` and `pair_start` join the same steps by
 * hand, because their errors or headers need other treatment. Every record is read in `parse`, on
 * the blocking pool, and the methods are const and leave no state behind for the next call.
 */
#include "api/client.h"

#include <utility>

#include "api/gzip.h"
#include "base/units.h"

namespace qvn::api {
namespace {

using namespace client;

// The return type of a member defined outside its class is looked up before the class scope is
// entered, so the definitions below need this alias.
template <class Record>
using Call = ServiceClient::Call<Record>;

// The caps go into `body_cap` and so bound the body of an answer, not of a request. `kTableCap`
// also limits what a gzip file may unpack to.
constexpr std::size_t kSmallCap = 1_MiB;
constexpr std::size_t kMarketsCap = 4_MiB;
constexpr std::size_t kTableCap = 64_MiB;
constexpr std::size_t kItemsCap = 128_MiB;

// Coroutines below keep views of this prefix across suspensions, which is sound because a literal
// lives as long as the program. A prefix built at run time would have to outlive the task.
constexpr std::string_view kUnexpected = "unexpected answer: ";

net::Request get(net::Url address, std::size_t cap) {
    return {.url = std::move(address), .body_cap = cap};
}

// The small cap is for the answer; `body` itself is not measured here.
net::Request post(net::Url address, std::string body) {
    return {.method = "POST",
            .url = std::move(address),
            .headers = {{"Content-Type", "application/json"}},
            .body = std::move(body),
            .body_cap = kSmallCap};
}

/// A failure below the service's level is an error without a status.
template <class T>
ApiResult<T> as_call(Result<T> result) {
    if (!result) return std::unexpected(ApiError::from_http(std::move(result).error()));
    return std::move(*result);
}

}  // namespace

Call<net::Response> ServiceClient::send(net::Request request) const {
    co_return as_call(co_await http_.send(std::move(request)));
}

// Two layers can fail: the outer result is that of running the job on the pool, and the inner one
// is the reader's verdict on the text. Only the second gets `prefix`, and neither has a status.
template <class Record>
Call<Record> ServiceClient::parse(std::string body, Reader<Record> reader,
                                  std::string_view prefix) const {
    // The exchange moves the text into a temporary that dies when the reader returns, so a large
    // body is freed on the pool and not kept until the coroutine ends. A record must therefore own
    // its text and hold no view into the body.
    const auto job = [&] { return reader(std::exchange(body, {})); };
    Parsed<Record> record = CO_TRY(as_call(co_await runtime_.blocking(job)));
    if (!record) co_return fail_call("{}{}", prefix, record.error());
    co_return std::move(*record);
}

// The reader sees only bodies of answers in 200..299, since `check_response` has already turned
// the others into errors that carry the status.
template <class Record>
Call<Record> ServiceClient::read_json(net::Request request, Reader<Record> reader) const {
    net::Response response = CO_TRY(co_await send(std::move(request)));
    std::string body = CO_TRY(check_response(std::move(response)));
    co_return co_await parse(std::move(body), reader, kUnexpected);
}

Call<std::string> ServiceClient::download(net::Request request, std::string name) const {
    // A refusal is reported by its status line alone, so its body is of no use.
    request.skip_error_body = true;
    net::Response response = CO_TRY(co_await send(std::move(request)));
    // The status is judged before the body, so a refusal is named even if its body is missing.
    if (!net::is_success(response.status)) {
        co_return fail_call("{}: {}", name, net::status_text(response.status));
    }
    co_return as_call(std::move(response.body));
}

template <class Record>
Call<Record> ServiceClient::fetch_cdn(std::string url, std::size_t cap, Reader<Record> reader,
                                      std::string_view prefix) const {
    net::Url address = CO_TRY(as_call(net::Url::parse(url)));
    // `url` was parsed on the line above, so the text can now be given away as the name that a
    // refusal shows. `cap` bounds the bytes as sent, before any unpacking.
    std::string body = CO_TRY(co_await download(get(std::move(address), cap), std::move(url)));
    // The content decides, not the address or a header: a body without the magic bytes goes to the
    // reader as it is.
    if (gzip::has_magic(body)) {
        const auto job = [&] { return gzip::gunzip(std::exchange(body, {}), kTableCap); };
        // The outer result says whether the job ran, the inner one whether the gzip was good; each
        // needs its own check. A pointer may arrive as 1 MiB at most, yet unpack to as much as 64
        // MiB.
        Result<std::string> unpacked = CO_TRY(as_call(co_await runtime_.blocking(job)));
        body = CO_TRY(as_call(std::move(unpacked)));
    }
    co_return co_await parse(std::move(body), reader, prefix);
}

Call<ServerConfig> ServiceClient::config(const ServiceBase& base) const {
    return read_json(get(url(base, {"api", "v1", "config"}), kSmallCap), parse_server_config);
}

// Without a token the request goes out with no Authorization header.
Call<Me> ServiceClient::me(const ServiceBase& base, std::optional<std::string_view> token) const {
    return read_json(with_token(get(url(base, {"api", "v1", "me"}), kSmallCap), token), parse_me);
}

Call<MarketsAnswer> ServiceClient::markets(const ServiceBase& base,
                                           std::optional<std::string_view> token) const {
    net::Request request = get(url(base, {"api", "v1", "ah"}), kMarketsCap);
    return read_json(with_token(std::move(request), token), parse_markets_answer);
}

Call<Snapshot> ServiceClient::snapshot(const ServiceBase& base, std::string_view market) const {
    net::Request request = get(url(base, {"api", "v1", "ah", market, "snapshot"}), kTableCap);
    return read_json(std::move(request), parse_snapshot);
}

Call<TableAnswer> ServiceClient::table(const ServiceBase& base, std::string_view token,
                                       std::string_view market,
                                       std::optional<std::int64_t> since) const {
    net::Request request = get(url(base, {"api", "v1", "ah", market}), kTableCap);
    // A `since` of 1700 gives the query "since=1700"; without one the address has no query.
    if (since) request.url.set_query(fmt::format("since={}", *since));
    return read_json(with_token(std::move(request), token), parse_table_answer);
}

// This is a coroutine that takes references and views, so the caller must keep the arguments alive
// until the request is built. `download` is used instead of `read_json` so that a refusal gets the
// name "files" and no status.
Call<FilesAnswer> ServiceClient::files(const ServiceBase& base, std::string_view token,
                                       std::string_view market) const {
    net::Request request = get(url(base, {"api", "v1", "ah", market, "files"}), kSmallCap);
    std::string body = CO_TRY(co_await download(with_token(std::move(request), token), "files"));
    co_return co_await parse(std::move(body), parse_files_answer, "files: ");
}

Call<ItemsFile> ServiceClient::items(const ServiceBase& base) const {
    net::Request request = get(url(base, {"api", "v1", "items"}), kItemsCap);
    net::Response response = CO_TRY(co_await send(std::move(request)));
    // The body is checked before the status, the reverse of `download`: a 404 whose body breaks
    // off is a transport error without a status.
    std::string body = CO_TRY(as_call(std::move(response.body)));
    if (!net::is_success(response.status)) {
        co_return std::unexpected(
            ApiError{.status = response.status, .message = "GET /api/v1/items"});
    }
    co_return co_await parse(std::move(body), parse_items_file, "");
}

Call<UploadAnswer> ServiceClient::upload_book(const ServiceBase& base, std::string_view token,
                                              const PackedBook& book) const {
    net::Request request = post(url(base, {"api", "v1", "ah", "books"}), book.gzip);
    // `post` has declared the content as JSON; this header adds that the bytes are packed, and
    // both are needed to read them.
    request.headers.set("Content-Encoding", "gzip");
    return read_json(with_token(std::move(request), token), parse_upload_answer);
}

Call<SeenAnswer> ServiceClient::upload_seen(const ServiceBase& base, std::string_view token,
                                            const NameBatch& batch) const {
    net::Request request = post(url(base, {"api", "v1", "items", "seen"}), batch.serialize());
    return read_json(with_token(std::move(request), token), parse_seen_answer);
}

Call<PairStart> ServiceClient::pair_start(const ServiceBase& base,
                                          std::string_view device_label) const {
    const PairRequest device{.name = std::string(device_label)};
    net::Request request = post(url(base, {"api", "v1", "devices", "pair"}), device.serialize());
    net::Response response = CO_TRY(co_await send(std::move(request)));
    // The date has to be taken here, since the next statement moves the response away. A missing
    // or unreadable header leaves `answered` empty and does not fail the call.
    const auto answered = response.headers.get("Date").and_then(parse_http_date);
    std::string body = CO_TRY(check_response(std::move(response)));
    PairStart start = CO_TRY(co_await parse(std::move(body), parse_pair_start, kUnexpected));
    start.answered = answered;
    co_return start;
}

Call<PairPoll> ServiceClient::pair_poll(const ServiceBase& base, std::string_view pair_id) const {
    net::Request request = get(url(base, {"api", "v1", "devices", "pair", pair_id}), kSmallCap);
    return read_json(std::move(request), parse_pair_poll);
}

Call<SnapshotPointer> ServiceClient::cdn_pointer(std::string url) const {
    return fetch_cdn(std::move(url), kSmallCap, parse_snapshot_pointer, "pointer: ");
}

Call<Snapshot> ServiceClient::cdn_snapshot(std::string url) const {
    return fetch_cdn(std::move(url), kTableCap, parse_snapshot, "snapshot: ");
}

Call<Change> ServiceClient::cdn_change(std::string url) const {
    return fetch_cdn(std::move(url), kTableCap, parse_change, "change: ");
}

}  // namespace qvn::api
