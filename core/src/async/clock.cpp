#include "async/clock.h"

namespace qvn::async {
namespace {

class SystemClock final : public Clock {
public:
    Instant now() const override { return Instant::clock::now(); }

    std::int64_t now_ms() const override { return qvn::now_ms(); }

    Event at(Instant deadline) override {
        return {.take = [deadline] { return Instant::clock::now() >= deadline; },
                .deadline = deadline};
    }
};

}  // namespace

Clock& system_clock() {
    // Never destroyed: a task left running at exit may still ask the time.
    static auto& clock = *new SystemClock;
    return clock;
}

}  // namespace qvn::async
