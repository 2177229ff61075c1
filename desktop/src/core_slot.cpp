/*
 * Guards one core with a single permit, which `start` and `stop` take first and hand back on
 * leaving, even after a failure.
 */
#include "core_slot.h"

#include "base/scope_exit.h"

namespace quillvane {

using namespace qvn;

CoreSlot::CoreSlot(Start start) : start_(std::move(start)) {
    // Puts the first permit in place; without it the first caller would wait for ever.
    turn_.notify_one();
}

Task<Result<std::shared_ptr<app::App>>> CoreSlot::start() {
    co_await async::wait(turn_.notified());
    const ScopeExit pass_on([this] { turn_.notify_one(); });
    // A failed start leaves `core_` empty, so the next call tries again.
    if (!core_) core_.emplace(CO_TRY(start_()));
    co_return core_->app;
}

Task<> CoreSlot::stop() {
    co_await async::wait(turn_.notified());
    const ScopeExit pass_on([this] { turn_.notify_one(); });
    if (auto core = std::exchange(core_, std::nullopt)) {
        co_await app::runtime::shutdown(std::move(*core));
    }
}

}  // namespace quillvane
