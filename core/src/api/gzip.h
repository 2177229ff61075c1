#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

/// The gzip file format (RFC 1952), one member at a time.
namespace qvn::api::gzip {

/// The level of everything that we upload or store.
inline constexpr int kDefaultLevel = 6;

/// Compresses at `level`, 0 to 9. The header holds no name and no time, so equal inputs give equal
/// bytes.
std::string gzip(std::string_view bytes, int level = kDefaultLevel);

/// Unpacks one member, holding no more than `cap` bytes of output whatever the member claims.
Result<std::string> gunzip(std::string_view data, std::size_t cap);

/// Whether `data` begins with gzip's two magic bytes.
bool has_magic(std::string_view data);

std::uint32_t crc32(std::string_view bytes);

}  // namespace qvn::api::gzip
