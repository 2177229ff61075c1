/*
 * Performs one HTTP request as a job on the transport's loop and hands the answer to a waiting
 * coroutine. libcurl's callbacks gather the head line by line and then the body, under a cap on
 * each, while the progress callback enforces the deadline and the pace. Whatever ends a transfer
 * early goes through stop(), which records the reason before libcurl reports its own error. The
 * outcome may be read only after finish() has notified the waiter.
 */
#include "net/exchange.h"

#include <algorithm>
#include <optional>
#include <string>

#include "async/notify.h"
#include "base/scope_exit.h"
#include "base/text.h"

namespace qvn::net {
namespace {

constexpr std::size_t kHeadLimit = 256_KiB;
/// A declared length is only the peer's word; room beyond this is made as the bytes arrive.
constexpr std::uint64_t kRoomInAdvanceLimit = 128_MiB;

class Exchange final : public CurlJob {
public:
    Exchange(const Request& request, const ClientOptions& options, Instant deadline)
        : body_cap_(request.body_cap),
          skip_error_body_(request.skip_error_body),
          deadline_(deadline),
          pace_(options.body_pace) {
        // libcurl's own time limit would end a slow download however steadily it moved.
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
        set(CURLOPT_XFERINFODATA, this);
        if (!options.user_agent.empty()) set(CURLOPT_USERAGENT, options.user_agent.c_str());
        set_method_and_body(request);
        set_headers(request.headers);
        set(CURLOPT_HEADERFUNCTION, receive<&Exchange::take_head_line>);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, receive<&Exchange::take_body_piece>);
        set(CURLOPT_WRITEDATA, this);
    }

    async::Event finished() { return finished_.notified(); }

    /// Once it has finished.
    Result<Response> take_outcome() {
        // A failure before the head is complete fails the whole exchange. A later one still gives
        // the status and headers, with the error in place of the body.
        if (failure_ && !has_head_) return std::unexpected(*failure_);
        response_.body = std::move(body_);
        if (failure_) response_.body = std::unexpected(*failure_);
        return std::move(response_);
    }

private:
    void set_method_and_body(const Request& request) {
        // A GET is libcurl's default, and any body the request has is not sent.
        if (request.method == "GET") return;
        // Copied, because an abandoned transfer outlives its request by a moment.
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_COPYPOSTFIELDS, request.body.data());
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    void set_headers(const Headers& headers) {
        const auto append = [this](const std::string& line) {
            // The list is released first because append returns the head of the same list; a reset
            // that still owned it would free what it is about to keep.
            header_lines_.reset(curl_slist_append(header_lines_.release(), line.c_str()));
        };
        // To libcurl, "Name;" is an empty value and "Name:" withholds a header of its own making.
        for (const auto& [name, value] : headers) {
            append(value.empty() ? name + ';' : fmt::format("{}: {}", name, value));
        }
        // Withholds the "Expect: 100-continue" that libcurl may add to a large upload.
        append("Expect:");
        // With a body set this way libcurl would otherwise claim that it is a URL-encoded form.
        if (!headers.get("Content-Type")) append("Content-Type:");
        set(CURLOPT_HTTPHEADER, header_lines_.get());
    }

    /// A libcurl callback for `take`, whose false ends the transfer.
    template <bool (Exchange::*take)(std::string_view)>
    static std::size_t receive(char* bytes, std::size_t, std::size_t size, void* self) {
        // Any return value other than the size given ends the transfer; libcurl passes 1 as the
        // element size, so the third parameter is the length.
        return (static_cast<Exchange*>(self)->*take)({bytes, size}) ? size : CURL_WRITEFUNC_ERROR;
    }

    /// libcurl's progress callback: at every piece, and about once a second meanwhile.
    static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Exchange*>(self)->in_time() ? 0 : 1;
    }

    /// Past the deadline, an exchange goes on only while its body keeps the pace.
    bool in_time() {
        const Instant now = std::chrono::steady_clock::now();
        // Judges the body one window at a time. If the pace were 1000 bytes in 10 s, a window that
        // brought 900 would clear `keeps_pace_`, and the next full window could set it again.
        if (has_head_ && now - window_start_ >= pace_.window) {
            keeps_pace_ = body_.size() - window_bytes_ >= pace_.bytes;
            window_start_ = now;
            window_bytes_ = body_.size();
        }
        // Without a complete head the deadline is final. With one, the body has the benefit of the
        // doubt until its first window is over, as `keeps_pace_` starts out true.
        if (now < deadline_ || (has_head_ && keeps_pace_)) return true;
        return stop(timed_out(now));
    }

    /// In libcurl's words for its own time limit, which callers have always seen.
    Error timed_out(Instant now) const {
        const auto waited = std::chrono::duration_cast<Millis>(now - started_).count();
        if (declared_) {
            return {
                fmt::format("Operation timed out after {} milliseconds with {} out of {} bytes "
                            "received",
                            waited, body_.size(), *declared_)};
        }
        return {fmt::format("Operation timed out after {} milliseconds with {} bytes received",
                            waited, body_.size())};
    }

    bool take_head_line(std::string_view line) {
        // Counts interim answers and trailers too, so neither can get round the limit.
        head_size_ += line.size();
        if (head_size_ > kHeadLimit) return stop(Error{"response headers are too large"});
        if (has_head_) return true;  // A trailer.

        if (line == "\r\n" || line == "\n") return end_head();
        const std::size_t colon = line.find(':');
        // The status line is told apart by its prefix, because its reason phrase may contain a
        // colon.
        if (colon != line.npos && !line.starts_with("HTTP/")) {
            response_.headers.add(line.substr(0, colon), trim_blanks(line.substr(colon + 1)));
        }
        return true;
    }

    static std::string_view trim_blanks(std::string_view value) {
        constexpr std::string_view kBlanks = " \t\r\n";
        // For a value of blanks alone the search gives npos, and adding 1 wraps it to 0, which
        // leaves an empty view.
        value = value.substr(0, value.find_last_not_of(kBlanks) + 1);
        return value.substr(std::min(value.find_first_not_of(kBlanks), value.size()));
    }

    bool end_head() {
        long status = 0;
        curl_easy_getinfo(handle(), CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) {
            response_.headers = {};  // An interim answer; the real one follows.
            return true;
        }
        has_head_ = true;
        response_.status = static_cast<std::uint16_t>(status);
        // The body is of no use here, so the transfer is cut off without a failure: take_outcome()
        // then returns the status and headers with an empty body.
        if (is_redirect(response_) || (skip_error_body_ && !is_success(response_.status))) {
            return stop(std::nullopt);
        }

        // The pace is measured from the end of the head, so a slow start by the server does not
        // count against the body.
        window_start_ = std::chrono::steady_clock::now();
        declared_ = text::parse_u64(response_.headers.get("Content-Length").value_or(""));
        // An absent length compares as less than any number, so it passes here and the cap is
        // applied to each piece instead.
        if (declared_ > body_cap_) return stop_at_cap();
        body_.reserve(std::min(declared_.value_or(0), kRoomInAdvanceLimit));
        return true;
    }

    bool take_body_piece(std::string_view piece) {
        // The body never exceeds the cap, so the subtraction cannot wrap. With a cap of 100 and 90
        // bytes held, a piece of 10 fits and one of 11 ends the transfer.
        if (piece.size() > body_cap_ - body_.size()) return stop_at_cap();
        make_room(body_.size() + piece.size());
        body_ += piece;
        return true;
    }

    /// A string's own doubling would overshoot the cap.
    void make_room(std::size_t size) {
        if (size <= body_.capacity()) return;
        std::string larger;
        // The caller has checked `size` against the cap, as clamp needs its lower bound not above
        // its upper. With a cap of 100, a capacity of 40 grows to 80 and then to 100, not 160.
        larger.reserve(std::clamp(2 * body_.capacity(), size, body_cap_));
        larger += body_;
        body_ = std::move(larger);
    }

    bool stop_at_cap() {
        return stop(Error{fmt::format("response exceeds {} bytes", body_cap_),
                          std::make_error_code(std::errc::message_size)});
    }

    // Always false, so a callback can return it directly and thereby end the transfer. No failure
    // means that the exchange has all it wants.
    bool stop(std::optional<Error> failure) {
        stopped_ = true;
        failure_ = std::move(failure);
        return false;
    }

    void finish(CURLcode code) override {
        // After a stop() the code only says that a callback gave up, so the reason recorded there,
        // or its absence, must stand.
        if (code != CURLE_OK && !stopped_) failure_ = describe(code);
        // libcurl can report success though no final head was completed; without this the caller
        // would get a response with no status.
        if (!has_head_ && !failure_) failure_ = Error{"the answer ended within its headers"};
        // Comes last, because the waiter may read the outcome from another thread as soon as it is
        // notified.
        finished_.notify_one();
    }

    const std::size_t body_cap_;
    const bool skip_error_body_;
    const Instant started_ = std::chrono::steady_clock::now();
    const Instant deadline_;
    const ClientOptions::Pace pace_;
    Instant window_start_;
    std::size_t window_bytes_ = 0;
    bool keeps_pace_ = true;
    std::optional<std::uint64_t> declared_;
    // libcurl does not copy the list, so the job has to own it for as long as the transfer runs.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_lines_{nullptr,
                                                                              curl_slist_free_all};
    Response response_;
    std::string body_;
    std::size_t head_size_ = 0;
    bool has_head_ = false;
    bool stopped_ = false;
    std::optional<Error> failure_;
    async::Notify finished_;
};

}  // namespace

Task<Result<Response>> exchange(const Transport& transport, const Request& request,
                                Instant deadline) {
    // Shared with the loop, so that if this coroutine goes away early the buffers the callbacks
    // write to still exist.
    const auto job = std::make_shared<Exchange>(request, transport.options(), deadline);
    CO_TRY(transport.aim(*job, request.url));
    // Connecting gives up by the deadline, when that comes before the connection's own limit.
    const Duration left = deadline - std::chrono::steady_clock::now();
    // Every option is set before start(), after which the handle belongs to the loop's thread.
    job->set(CURLOPT_CONNECTTIMEOUT_MS,
             curl_millis(std::min(transport.options().connect_timeout, left)));

    transport.loop().start(job);
    // Runs on every way out, also when the coroutine is destroyed while it waits, which abandons
    // the transfer. The captured pointer keeps the job alive until then.
    const ScopeExit release([&loop = transport.loop(), job] { loop.release(*job); });
    co_await async::wait(job->finished());
    co_return job->take_outcome();
}

bool is_redirect(const Response& response) {
    constexpr std::uint16_t kStatuses[] = {301, 302, 303, 307, 308};
    // Without a Location there is nowhere to go, so such an answer is treated like any other; a
    // 304 is not on the list at all.
    return std::ranges::count(kStatuses, response.status) > 0 && response.headers.get("Location");
}

}  // namespace qvn::net
