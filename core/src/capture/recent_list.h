#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace qvn::capture {

/// The last four records of a kind. Copies share the list and the records, and a `push` on one
/// leaves the others as they were, so a copy is cheap and may go to another thread.
template <class Record>
class RecentList {
public:
    using Shared = std::shared_ptr<const Record>;

    static constexpr std::size_t kCapacity = 4;

    /// Oldest first. Valid until this object changes.
    std::span<const Shared> records() const {
        return list_ ? std::span<const Shared>(*list_) : std::span<const Shared>();
    }

    /// The `count` newest records, or all when there are fewer; oldest first.
    std::span<const Shared> newest(std::uint64_t count) const {
        const auto all = records();
        return all.last(std::min<std::uint64_t>(count, all.size()));
    }

    void push(Record record) {
        const auto kept = newest(kCapacity - 1);
        std::vector<Shared> next(kept.begin(), kept.end());
        next.push_back(std::make_shared<const Record>(std::move(record)));
        list_ = std::make_shared<const std::vector<Shared>>(std::move(next));
    }

    /// A book can be megabytes, so one that both lists share is not read.
    bool operator==(const RecentList& other) const {
        return std::ranges::equal(records(), other.records(), [](const Shared& a, const Shared& b) {
            return a == b || *a == *b;
        });
    }

private:
    std::shared_ptr<const std::vector<Shared>> list_;
};

}  // namespace qvn::capture
