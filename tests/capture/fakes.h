#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "os/screen/screen.h"
#include "os/screen/thread.h"
#include "strip/painter/canvas.h"
#include "support/support.h"

namespace qvn::os {

inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << fmt::format("{}", rect);
}

}  // namespace qvn::os

namespace qvn::test {

/// Time that passes only by being waited for, so a whole capture thread runs on the test's own.
class ScriptedClock final : public os::ThreadClock {
public:
    Instant now() const override { return Instant(elapsed_); }
    void sleep(Duration time) override;
    Result<os::Timer> create_timer() override;

    Duration elapsed() const { return elapsed_; }

    /// Has `action` run when a wait reaches `time`.
    void at(Duration time, std::function<void()> action) { script_.emplace(time, action); }

private:
    Duration elapsed_{};
    std::multimap<Duration, std::function<void()>> script_;
};

/// One monitor that shows a canvas. Like the system, it allows one duplication at a time.
class FakeScreen final : public os::Screen {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 200;

    std::optional<os::Window> find_window(std::string_view title) override;
    bool is_minimised(os::WindowId) override { return minimised; }
    Result<std::unique_ptr<os::Duplication>> open_duplication(const os::Rect& box,
                                                              os::CaptureMode mode) override;

    /// Empties the canvas, for the next picture.
    strip::painter::Canvas& wipe() { return canvas = {kWidth, kHeight}; }

    strip::painter::Canvas canvas{kWidth, kHeight};
    os::Rect monitor{0, 0, kWidth, kHeight};
    bool hdr = false;
    std::optional<os::Rect> game_window;
    bool minimised = false;
    bool stalled = false;          ///< The game shows no new frame, as while it hitches.
    std::optional<Error> refusal;  ///< Of every duplication.
    std::deque<Result<os::Acquired>> upcoming;  ///< What comes before the next copied frame.

    int opens = 0;
    int lookups = 0;
    os::Size texture;
    std::vector<os::Rect> copied;  ///< In the monitor's coordinates, which are the canvas's.

private:
    class Duplication;

    bool duplicated_ = false;
};

}  // namespace qvn::test
