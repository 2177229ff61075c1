#include "capture/thread.h"

#include <string>
#include <utility>

#include "base/log.h"
#include "capture/game_window.h"
#include "capture/session.h"
#include "capture/tracker.h"

namespace qvn::capture {
namespace {

constexpr Logger kLog{"qvn::app::capture_task"};

constexpr Duration kStepInterval = 100ms;
constexpr Duration kWindowCheckInterval = 5s;
constexpr int kStepsBeforeRetry = 50;

/// A screen whose sessions fail this soon, this often in a row, counts as unavailable.
constexpr Duration kEarlyFailure = 1s;
constexpr int kMostEarlyFailures = 3;

std::optional<os::Rect> to_rect(const std::optional<SearchRect>& edges) {
    if (!edges) return std::nullopt;
    const auto [left, top, right, bottom] = *edges;
    return os::Rect{left, top, right, bottom};
}

/// Whether the addon is sending a transfer, or part of one is held: a new session would start it
/// over. One that stalls holds the session only until reassembly gives it up, and none does once
/// the strip is gone, since nothing more of it is coming.
bool is_mid_transfer(const strip::StreamState& stream, StripState strip, Instant now) {
    if (strip == StripState::gone) return false;
    if (stream.payload && stream.payload->addon.transfer != 0) return true;
    return strip::stream::transfer_progress(stream.transfers, now) ||
           strip::stream::stream_progress(stream.streams, now);
}

/// An empty state that still knows which transfers have ended. The addon paints each one twice, and
/// a session that opens in between must not deliver it a second time.
strip::StreamState successor_of(const strip::StreamState& ended) {
    return {.transfers = {.finished = ended.transfers.finished},
            .streams = {.closed = ended.streams.closed}};
}

class CaptureLoop {
public:
    CaptureLoop(os::Screen& screen, os::ThreadClock& clock,
                const std::optional<SearchRect>& search_rect,
                async::WatchSender<CaptureSnapshot> snapshots, async::WatchReceiver<bool> shutdown)
        : screen_(screen),
          clock_(clock),
          search_rect_(to_rect(search_rect)),
          snapshots_(std::move(snapshots)),
          shutdown_(std::move(shutdown)) {}

    void run() {
        while (!stopping()) {
            if (const auto attempted = attempt(); !attempted) {
                tracker_.session_unavailable(attempted.error());
                wait_for_retry();
            }
        }
    }

private:
    bool stopping() const { return !snapshots_.has_receivers() || shutdown_.get(); }

    /// Runs one session to its end. Fails when it is no use to open the next one at once.
    Result<void> attempt() {
        const auto [window, search_box, bounds] = find_game_window(screen_, search_rect_);
        auto session = CaptureSession::open(screen_, clock_, {window, search_box, bounds}, idle_);
        if (!session) {
            log_unavailable(session.error(), search_box);
            return std::unexpected(session.error());
        }

        const Instant opened = clock_.now();
        begin(*session);
        const auto read = read_until_interrupted(*session, opened);
        if (!read) log_failed_tick(read.error());
        finish(*session);

        const bool failed_early = !read && clock_.now() - opened < kEarlyFailure;
        early_failures_ = failed_early ? early_failures_ + 1 : 0;
        if (early_failures_ >= kMostEarlyFailures) return read;
        return {};
    }

    void begin(const CaptureSession& session) {
        tracker_.session_opened();
        // After a failed tick the next session is as likely to fail the same way at once, so it
        // is not announced before it has lasted.
        if (!tick_failed_) announce(session);
    }

    /// Says that the strip is being read, and forgets what failed before.
    void announce(const CaptureSession& session) {
        kLog.info("capturing the strip found_window={} search={}",
                  session.settings().window.has_value(), session.settings().search_box);
        last_failure_.clear();
        tick_failed_ = false;
    }

    /// Returns when a tick fails, when the game's window has moved, or to stop.
    Result<void> read_until_interrupted(CaptureSession& session, Instant opened) {
        Instant last_step = clock_.now();
        Instant last_window_check = last_step;
        bool moved = false;
        while (!stopping()) {
            TRY(session.tick());

            const Instant now = clock_.now();
            if (tick_failed_ && now - opened >= kEarlyFailure) announce(session);
            if (now - last_step < kStepInterval) continue;
            last_step = now;
            const StripState strip = publish_snapshot(session.stream(), &session.decoder(), now);
            session.release_completed();

            // A live strip costs no lookups once its window is known, and a session whose own
            // window has moved goes at once: the strip is no longer where it looks. Without the
            // window, the strip was found in the fallback box, where the window's own box serves
            // better: it is followed there, but only between transfers, which a new session would
            // lose, even while the strip stops for a moment, as it does when the game hitches.
            const bool own_window = session.settings().window.has_value();
            if (now - last_window_check >= kWindowCheckInterval) {
                last_window_check = now;
                moved = (strip != StripState::live || !own_window) && window_moved(session);
            }
            if (moved && (own_window || !is_mid_transfer(session.stream(), strip, now))) break;
        }
        return {};
    }

    /// A minimised window has no client area to look in, but it has not moved: the session keeps
    /// its slow pace, and finds the strip again as soon as the window is restored.
    bool window_moved(const CaptureSession& session) {
        const auto& window = session.settings().window;
        if (window && screen_.is_minimised(*window)) return false;
        return find_game_window(screen_, search_rect_).search_box != session.settings().search_box;
    }

    /// A transfer that was completed since the last step would go down with its session.
    void finish(const CaptureSession& session) {
        if (tracker_.is_behind(session.stream())) {
            publish_snapshot(session.stream(), &session.decoder(), clock_.now());
        }
        strip::stream::log_given_up(session.stream(), "its capture session ended");
        idle_ = successor_of(session.stream());
    }

    void log_unavailable(const Error& failure, const os::Rect& search_box) {
        if (!repeats(failure, false)) {
            kLog.warn("capture unavailable: {} search={}", failure, search_box);
        }
    }

    void log_failed_tick(const Error& failure) {
        if (!repeats(failure, true)) kLog.warn("capture error, restarting: {}", failure);
    }

    /// Whether this is the failure logged last. It is the one remembered from now on.
    bool repeats(const Error& failure, bool of_tick) {
        const bool repeated = failure.message == last_failure_ && of_tick == tick_failed_;
        last_failure_ = failure.message;
        tick_failed_ = of_tick;
        return repeated;
    }

    /// The steps go on meanwhile, so that the strip ages.
    void wait_for_retry() {
        for (int step = 0; step < kStepsBeforeRetry && !stopping(); ++step) {
            publish_snapshot(idle_, nullptr, clock_.now());
            clock_.sleep(kStepInterval);
        }
    }

    StripState publish_snapshot(const strip::StreamState& stream,
                                const strip::DecoderState* decoder, Instant now) {
        const CaptureSnapshot& snapshot = tracker_.step(stream, decoder, now);
        snapshots_.send_if_changed(snapshot);
        return snapshot.strip;
    }

    os::Screen& screen_;
    os::ThreadClock& clock_;
    const std::optional<os::Rect> search_rect_;
    const async::WatchSender<CaptureSnapshot> snapshots_;
    const async::WatchReceiver<bool> shutdown_;

    Tracker tracker_;
    strip::StreamState idle_;  ///< Stands in between sessions, and is what the next starts from.
    /// The failure logged last, so that one which persists is logged once. A tick's is forgotten
    /// only when a session has lasted, an opening's whenever a session opens.
    std::string last_failure_;
    bool tick_failed_ = false;
    int early_failures_ = 0;
};

}  // namespace

void set_dpi_awareness() {
    if (const auto set = os::set_dpi_awareness(); !set) {
        kLog.debug("SetProcessDpiAwarenessContext: {}", set.error());
    }
}

void run_capture_thread(std::optional<SearchRect> search_rect,
                        async::WatchSender<CaptureSnapshot> snapshots,
                        async::WatchReceiver<bool> shutdown) {
    if (const auto lowered = os::lower_thread_priority(); !lowered) {
        kLog.debug("lower_thread_priority: {}", lowered.error());
    }
    const auto screen = os::system_screen();
    os::ThreadClock clock;
    run_capture(*screen, clock, search_rect, std::move(snapshots), std::move(shutdown));
}

void run_capture(os::Screen& screen, os::ThreadClock& clock, std::optional<SearchRect> search_rect,
                 async::WatchSender<CaptureSnapshot> snapshots,
                 async::WatchReceiver<bool> shutdown) {
    CaptureLoop(screen, clock, search_rect, std::move(snapshots), std::move(shutdown)).run();
}

}  // namespace qvn::capture
