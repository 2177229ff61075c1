/*
 * Gives the app's tests the names of two markets and a packed upload with one fixed row, made by
 * the queue's own builder.
 */
#pragma once

#include "app/queue/build_upload.h"

namespace qvn::test {

inline const std::string kAlliance = "forever.normal.alliance.us";
inline const std::string kHorde = "forever.normal.horde.us";

/// A book of one auction.
inline api::PackedBook small_book(const std::string& market, std::int64_t at) {
    const strip::BookEntry linen{.key = 2589, .unit_price = 15, .stack = 20, .count = 1, .band = 4};
    return app::queue::build_upload(market, at, true, {linen}).value().pack();
}

}  // namespace qvn::test
