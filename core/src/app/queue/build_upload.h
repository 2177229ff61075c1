#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records/books.h"

namespace qvn::app::queue {

/// The service takes no larger book.
inline constexpr std::size_t kMostRows = 200'000;

/// A book as the service wants it: the valid rows, sorted, with equal ones merged. None when that
/// leaves no row, or more than `kMostRows`. `at` is in Unix ms.
std::optional<api::BookUpload> build_upload(std::string market, std::int64_t at, bool complete,
                                            std::vector<strip::BookEntry> rows);

}  // namespace qvn::app::queue
