#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "strip/bytes.h"
#include "strip/wire.h"

namespace qvn::strip::wire {

/// Reads little-endian numbers from untrusted bytes. The first read past the end or broken rule
/// fails the reader for good, and later reads give zeros. A decoder can therefore be written as
/// the format's list of fields and rules, and ask once whether they all held.
class Reader {
public:
    explicit Reader(ByteView bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    /// Whether every rule held and every byte was read.
    bool finished() const { return ok_ && remaining() == 0; }

    /// Fails the reader unless `rule` holds, and returns `ok()`.
    bool require(bool rule) {
        if (!rule) {
            ok_ = false;
            position_ = bytes_.size();
        }
        return ok_;
    }

    ByteView take(std::size_t size) {
        if (!require(size <= remaining())) return {};
        position_ += size;
        return bytes_.subspan(position_ - size, size);
    }

    std::uint8_t u8() { return fixed<std::uint8_t>(); }
    std::uint16_t u16() { return fixed<std::uint16_t>(); }
    std::uint32_t u32() { return fixed<std::uint32_t>(); }

    /// A LEB128 number that has to lie in `least`..`most`.
    template <class T = std::uint64_t>
    T varint(std::type_identity_t<T> least = 0,
             std::type_identity_t<T> most = std::numeric_limits<T>::max()) {
        const auto value = read_varint(bytes_, position_);
        return require(value && *value >= least && *value <= most) ? static_cast<T>(*value) : 0;
    }

private:
    template <class T>
    T fixed() {
        T value = 0;
        for (int shift = 0; const T byte : take(sizeof(T))) {
            value |= static_cast<T>(byte << shift);
            shift += 8;
        }
        return value;
    }

    ByteView bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace qvn::strip::wire
