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

std::optional<os::Rect> to_rect(const std::optional<SearchRect>& edges) {
    if (!edges) return std::nullopt;
    const auto [left, top, right, bottom] = *edges;
    return os::Rect{left, top, right, bottom};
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
            const auto [window, search_box, bounds] = find_game_window(screen_, search_rect_);
            const CaptureSettings settings{window, search_box, bounds};
            if (auto session = CaptureSession::open(screen_, clock_, settings, idle_)) {
                begin(*session);
                read_until_interrupted(*session);
                finish(*session);
            } else {
                note_unavailable(session.error(), search_box);
                wait_for_retry();
            }
        }
    }

private:
    bool stopping() const { return !snapshots_.has_receivers() || shutdown_.get(); }

    void begin(const CaptureSession& session) {
        kLog.info("capturing the strip found_window={} search={}",
                  session.settings().window.has_value(), session.settings().search_box);
        tracker_.session_opened();
        last_failure_.clear();
    }

    /// Returns when a tick fails, when the game's window has moved, or to stop.
    void read_until_interrupted(CaptureSession& session) {
        Instant last_step = clock_.now();
        Instant last_window_check = last_step;
        while (!stopping()) {
            if (const auto ticked = session.tick(); !ticked) {
                return kLog.warn("capture error, restarting: {}", ticked.error());
            }

            const Instant now = clock_.now();
            if (now - last_step < kStepInterval) continue;
            last_step = now;
            const StripState strip = publish_snapshot(session.stream(), &session.decoder(), now);
            session.release_completed();

            if (now - last_window_check < kWindowCheckInterval) continue;
            last_window_check = now;
            if (strip != StripState::live && window_moved(session)) return;
        }
    }

    bool window_moved(const CaptureSession& session) {
        return find_game_window(screen_, search_rect_).search_box != session.settings().search_box;
    }

    /// A transfer that was completed since the last step would go down with its session.
    void finish(const CaptureSession& session) {
        if (tracker_.is_behind(session.stream())) {
            publish_snapshot(session.stream(), &session.decoder(), clock_.now());
        }
        idle_ = successor_of(session.stream());
    }

    void note_unavailable(const Error& failure, const os::Rect& search_box) {
        if (std::exchange(last_failure_, failure.message) != failure.message) {
            kLog.warn("capture unavailable: {} search={}", failure, search_box);
        }
        tracker_.session_unavailable(failure);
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
    std::string last_failure_;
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
