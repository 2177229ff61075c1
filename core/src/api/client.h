#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/error.h"
#include "api/exchange.h"
#include "api/records/account.h"
#include "api/records/books.h"
#include "api/records/names.h"
#include "api/records/pairing.h"
#include "api/records/prices.h"
#include "api/service_base.h"
#include "async/runtime.h"
#include "net/http_client.h"

namespace qvn::api {

/// Every request that the program makes of the price service and its CDN. Any task may call it at
/// any time. Each call sends one request, reads the answer under that route's cap and never
/// retries; whether a record makes sense, such as being of the right market, is the caller's check.
class ServiceClient {
public:
    template <class Record>
    using Call = Task<ApiResult<Record>>;

    /// Answers are unpacked and read on `runtime`'s blocking pool.
    ServiceClient(async::Runtime& runtime, net::HttpClient http)
        : http_(std::move(http)), runtime_(runtime) {}

    /// For the live websocket, whose address is `client::live_url`.
    const net::HttpClient& http() const { return http_; }

    Call<ServerConfig> config(const ServiceBase& base) const;
    Call<Me> me(const ServiceBase& base, std::optional<std::string_view> token) const;
    Call<MarketsAnswer> markets(const ServiceBase& base,
                                std::optional<std::string_view> token) const;

    Call<Snapshot> snapshot(const ServiceBase& base, std::string_view market) const;

    /// The whole table, or only the rows that changed after `since`.
    Call<TableAnswer> table(const ServiceBase& base, std::string_view token,
                            std::string_view market, std::optional<std::int64_t> since) const;

    /// The market's checkpoint and change files. No error has a status; one reads
    /// "files: 404 Not Found".
    Call<FilesAnswer> files(const ServiceBase& base, std::string_view token,
                            std::string_view market) const;

    /// The names that the service knows. A refusal reads "404: GET /api/v1/items".
    Call<ItemsFile> items(const ServiceBase& base) const;

    Call<UploadAnswer> upload_book(const ServiceBase& base, std::string_view token,
                                   const PackedBook& book) const;
    Call<SeenAnswer> upload_seen(const ServiceBase& base, std::string_view token,
                                 const NameBatch& batch) const;

    /// The answer carries the service's time from its Date header, if that is readable.
    Call<PairStart> pair_start(const ServiceBase& base, std::string_view device_label) const;
    Call<PairPoll> pair_poll(const ServiceBase& base, std::string_view pair_id) const;

    /// Files of the CDN, plain or gzip, asked for without a token. The caller vouches for the
    /// address. No error has a status; they read "{url}: 404 Not Found", or "pointer: ",
    /// "snapshot: " or "change: " and the reader's text.
    Call<SnapshotPointer> cdn_pointer(std::string url) const;
    Call<Snapshot> cdn_snapshot(std::string url) const;
    Call<Change> cdn_change(std::string url) const;

private:
    template <class Record>
    using Reader = Parsed<Record> (*)(std::string_view);

    Call<net::Response> send(net::Request request) const;

    /// Sends a request of the web API and reads its answer.
    template <class Record>
    Call<Record> read_json(net::Request request, Reader<Record> reader) const;

    /// The body of a file; any status outside 200..299 fails as "{name}: 404 Not Found".
    Call<std::string> download(net::Request request, std::string name) const;

    template <class Record>
    Call<Record> fetch_cdn(std::string url, std::size_t cap, Reader<Record> reader,
                           std::string_view prefix) const;

    /// Reads `body` and frees it. `prefix` goes before the reader's error text.
    template <class Record>
    Call<Record> parse(std::string body, Reader<Record> reader, std::string_view prefix) const;

    net::HttpClient http_;
    async::Runtime& runtime_;
};

}  // namespace qvn::api
