#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "base/guarded.h"
#include "base/result.h"

namespace qvn::net {

/// One libcurl transfer. Its owner sets it up; from `CurlLoop::start` on, the handle and the
/// virtual functions belong to the loop's thread.
class CurlJob {
public:
    CurlJob();
    CurlJob(const CurlJob&) = delete;
    virtual ~CurlJob() = default;

    template <class Value>
    void set(CURLoption option, Value value) {
        curl_easy_setopt(handle(), option, value);
    }

protected:
    CURL* handle() const { return handle_.get(); }

    /// libcurl's most telling text for a failure of this job.
    Error describe(CURLcode code) const;

private:
    friend class CurlLoop;

    /// libcurl has done its part.
    virtual void finish(CURLcode code) = 0;

    /// Called at every turn of the loop, for a job that uses its connection itself. Adds what it
    /// waits for to `waits`.
    virtual void pump(std::vector<curl_waitfd>& /*waits*/) {}

    char error_text_[CURL_ERROR_SIZE] = {};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle_;
    std::atomic<bool> released_ = false;
};

/// The thread that runs a client's transfers. libcurl has one to itself because checking a
/// certificate can block. While there is nothing to do it sleeps without a timer.
class CurlLoop {
public:
    static Result<std::unique_ptr<CurlLoop>> create();
    ~CurlLoop();

    void start(std::shared_ptr<CurlJob> job);

    /// Lets go of a started job. One that is not finished is abandoned.
    void release(CurlJob& job);

    /// Makes the loop take a turn.
    void wake();

private:
    explicit CurlLoop(CURLM* multi);

    void run();
    void adopt_new_jobs();
    void drop_released_jobs();
    void report_finished_jobs();

    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi_;
    Guarded<std::vector<std::shared_ptr<CurlJob>>> new_jobs_;
    std::vector<std::shared_ptr<CurlJob>> jobs_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

}  // namespace qvn::net
