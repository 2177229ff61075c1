#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "base/guarded.h"

namespace qvn::capture {

/// The records of one kind that nobody has taken yet, of which the last four are kept. Copies are
/// all the same inbox and may be used on any thread. A book is megabytes, and this way it lives no
/// longer than its taker needs it, however many snapshots are still about.
template <class Record>
class Inbox {
public:
    static constexpr std::size_t kCapacity = 4;

    void push(Record record) {
        const auto waiting = waiting_->lock();
        if (waiting->size() == kCapacity) waiting->erase(waiting->begin());
        waiting->push_back(std::move(record));
    }

    /// Empties the inbox. Oldest first.
    std::vector<Record> take() { return std::exchange(*waiting_->lock(), {}); }

private:
    using Records = Guarded<std::vector<Record>>;

    std::shared_ptr<Records> waiting_ = std::make_shared<Records>();
};

}  // namespace qvn::capture
