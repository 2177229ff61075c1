/*
 * Runs capture code without a real screen or real waiting. Sleeping on the clock moves its time
 * and fires the scripted actions that have come due, which can alter the fake screen between
 * frames. A duplication reads that screen live, copies the asked part of its canvas and hands out
 * the pixels through `map`.
 */
#include "capture/fakes.h"

namespace qvn::test {

void ScriptedClock::sleep(Duration time) {
    elapsed_ += time;
    while (!script_.empty() && script_.begin()->first <= elapsed_) {
        // The action is taken out before it runs, so it may itself sleep or add others without
        // being run twice. It sees the time at the end of the wait: a sleep from 20 to 30 ms runs
        // an action set for 25 with the clock at 30.
        script_.extract(script_.begin()).mapped()();
    }
}

Result<os::Timer> ScriptedClock::create_timer() {
    return os::Timer([this](Duration time) { sleep(time); });
}

class FakeScreen::Duplication final : public os::Duplication {
public:
    // The format is fixed here, so a later change of `hdr` shows only in the next duplication.
    explicit Duplication(FakeScreen& screen) : screen_(screen), hdr_(screen.hdr) {
        screen_.duplicated_ = true;
    }
    ~Duplication() override { screen_.duplicated_ = false; }

    os::Rect output_rect() const override { return screen_.monitor; }

    os::CaptureMode mode() const override {
        return hdr_ ? os::CaptureMode::Hdr : os::CaptureMode::Sdr;
    }

    Result<void> create_staging_texture(os::Size size) override {
        screen_.texture = size;
        return {};
    }

    Result<os::Acquired> acquire_frame(const os::Rect& box) override {
        // Scripted answers go first, even on a stalled screen, and copy nothing.
        if (!screen_.upcoming.empty()) {
            const auto answer = screen_.upcoming.front();
            screen_.upcoming.pop_front();
            return answer;
        }
        if (screen_.stalled) return os::Acquired::no_new_frame;
        EXPECT_TRUE(box.size().fits_in(screen_.texture));
        EXPECT_TRUE(os::Rect(0, 0, kWidth, kHeight).holds(box));
        screen_.copied.push_back(box);
        copy(box);
        return os::Acquired::copied;
    }

    Result<os::MappedTexture> map() override {
        // Points into the last copy, which the next copied frame replaces.
        if (hdr_) return mapped(hdr_pixels_);
        return mapped(sdr_pixels_);
    }

    void unmap() override {}

private:
    void copy(const os::Rect& box) {
        strip::painter::Canvas part(box.right - box.left, box.bottom - box.top);
        for (int y = box.top; y < box.bottom; ++y) {
            std::copy_n(&screen_.canvas.at(box.left, y), box.size().width,
                        &part.at(0, y - box.top));
        }
        if (hdr_) {
            hdr_pixels_ = part.hdr();
        } else {
            sdr_pixels_ = part.sdr();
        }
    }

    template <class Element>
    static os::MappedTexture mapped(const strip::painter::Pixels<Element>& pixels) {
        // The view's pitch counts elements and the texture's counts bytes: 400 HDR elements make
        // 800.
        return {pixels.elements.data(), pixels.view().pitch * sizeof(Element)};
    }

    FakeScreen& screen_;
    const bool hdr_;
    strip::painter::Pixels<std::uint8_t> sdr_pixels_;
    strip::painter::Pixels<std::uint16_t> hdr_pixels_;
};

std::optional<os::Window> FakeScreen::find_window(std::string_view title) {
    ++lookups;
    if (!game_window || title != "World of Warcraft") return std::nullopt;
    // Windows gives a minimised window a client area of nothing.
    if (minimised) return os::Window{os::WindowId{7}, {}};
    return os::Window{os::WindowId{7}, *game_window};
}

Result<std::unique_ptr<os::Duplication>> FakeScreen::open_duplication(const os::Rect& box,
                                                                      os::CaptureMode) {
    ++opens;
    // A refused attempt still counts in `opens`.
    if (refusal) return std::unexpected(*refusal);
    if (duplicated_) return fail("the monitor is already being duplicated");
    if (!monitor.holds(box)) return os::not_on_one_monitor();
    return std::make_unique<Duplication>(*this);
}

}  // namespace qvn::test
