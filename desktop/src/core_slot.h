#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/runtime.h"
#include "async/notify.h"

namespace quillvane {

/// Holds the running core, if there is one. Starts and stops take turns, so whoever asks for a stop
/// while another is under way waits until the queue has been saved.
class CoreSlot {
public:
    using Start = std::function<qvn::Result<qvn::app::runtime::Core>()>;

    explicit CoreSlot(Start start);

    /// Starts a core, unless one runs, and gives a share of its state.
    qvn::Task<qvn::Result<std::shared_ptr<qvn::app::App>>> start();

    /// Ends at once when no core runs.
    qvn::Task<> stop();

private:
    const Start start_;
    qvn::async::Notify turn_;  ///< Whoever has taken its permit may touch `core_`.
    std::optional<qvn::app::runtime::Core> core_;
};

}  // namespace quillvane
