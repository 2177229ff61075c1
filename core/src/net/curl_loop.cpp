/*
 * Runs libcurl transfers on one thread that sleeps in a poll until a socket, a timeout or a
 * wake-up stirs it. Other threads only queue a job or mark it released and then wake the loop; the
 * list of running jobs and their handles are the loop thread's alone. A finished job stays on that
 * list until its owner releases it.
 */
#include "net/curl_loop.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/panic.h"
#include "base/text.h"
#include "base/utf8.h"
#include "net/tls.h"
#include "os/process.h"

namespace qvn::net {
namespace {

// Winsock announces room to send only after a send has failed, and libcurl does not send until
// there is room. Under Wine a large upload then waits for an event that never comes.
constexpr int kBusyWaitMs = 100;
constexpr int kIdleWaitMs = std::numeric_limits<int>::max();

}  // namespace

CurlJob::CurlJob() : handle_(curl_easy_init(), curl_easy_cleanup) {
    if (!handle_) panic("no memory for an HTTP transfer");
    set(CURLOPT_ERRORBUFFER, error_text_);
}

Error CurlJob::describe(CURLcode code) const {
    // Windows' own texts come in the ANSI code page.
    const std::string description =
        utf8::lossy(*error_text_ ? error_text_ : curl_easy_strerror(code));
    return {std::string(text::trim(description))};
}

Result<std::unique_ptr<CurlLoop>> CurlLoop::create() {
    TRY(install_tls_provider());
    CURLM* const multi = curl_multi_init();
    if (!multi) return fail("{}", curl_easy_strerror(CURLE_FAILED_INIT));
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<CurlLoop>(new CurlLoop(multi));
}

// The thread starts in the initializer list and uses the other members at once, so `thread_` must
// stay the last one declared. A failure that escapes run() is contained, and run() is entered
// again.
CurlLoop::CurlLoop(CURLM* multi)
    : multi_(multi, curl_multi_cleanup), thread_([this] {
          os::set_thread_name("qvn-http");
          while (!stopping_) std::ignore = contain_failure([this] { run(); });
      }) {}

CurlLoop::~CurlLoop() {
    // Set before the wake-up, or the loop could wake, see no reason to stop and sleep again.
    stopping_ = true;
    wake();
    thread_.join();
    // Only after the join may this thread touch `jobs_`. Jobs still listed are detached without a
    // call to finish().
    for (const auto& job : jobs_) curl_multi_remove_handle(multi_.get(), job->handle());
}

void CurlLoop::start(std::shared_ptr<CurlJob> job) {
    new_jobs_.lock()->push_back(std::move(job));
    wake();
}

void CurlLoop::release(CurlJob& job) {
    job.released_ = true;
    wake();
}

void CurlLoop::wake() {
    // May be called from any thread. A wake-up that comes between two polls is not lost: the next
    // poll returns at once.
    curl_multi_wakeup(multi_.get());
}

void CurlLoop::run() {
    while (!stopping_) {
        // Adopting comes before dropping, so a job released before the loop ever saw it is added
        // and removed in the same turn.
        adopt_new_jobs();
        drop_released_jobs();
        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        report_finished_jobs();

        std::vector<curl_waitfd> waits;
        for (const auto& job : jobs_) job->pump(waits);
        curl_multi_poll(multi_.get(), waits.data(), static_cast<unsigned>(waits.size()),
                        running > 0 ? kBusyWaitMs : kIdleWaitMs, nullptr);
    }
}

void CurlLoop::adopt_new_jobs() {
    // Takes the whole queue in one statement, so the lock is not held while finish() runs below.
    auto adopted = std::exchange(*new_jobs_.lock(), {});
    for (auto& job : adopted) {
        if (curl_multi_add_handle(multi_.get(), job->handle()) == CURLM_OK) {
            jobs_.push_back(std::move(job));
        } else {
            // This job never joins `jobs_`, so the failure has to be reported here or its owner
            // would wait for ever.
            job->finish(CURLE_FAILED_INIT);
        }
    }
}

void CurlLoop::drop_released_jobs() {
    std::erase_if(jobs_, [this](const auto& job) {
        if (!job->released_) return false;
        // Detached before the list lets go of the job, whose destructor may clean up the handle.
        curl_multi_remove_handle(multi_.get(), job->handle());
        return true;
    });
}

void CurlLoop::report_finished_jobs() {
    int left = 0;
    while (const CURLMsg* const message = curl_multi_info_read(multi_.get(), &left)) {
        // Handles enter and leave libcurl's set together with `jobs_`, so the search finds its
        // job.
        const auto job = std::ranges::find(jobs_, message->easy_handle, &CurlJob::handle);
        (*job)->finish(message->data.result);
    }
}

}  // namespace qvn::net
