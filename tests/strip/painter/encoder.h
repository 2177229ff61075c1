#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "strip/records.h"
#include "strip/wire.h"

/// The addon's side of strip-v1, from records to the bytes of frames. It trusts its input, so that
/// tests can also make what the addon never would.
namespace qvn::strip::painter {

/// Builds bytes field by field: `Bytes bytes = Writer().u8(2).u32(at).varints({1, 0});`
class Writer {
public:
    Writer& u8(std::uint64_t value) { return fixed(value, 1); }
    Writer& u16(std::uint64_t value) { return fixed(value, 2); }
    Writer& u32(std::uint64_t value) { return fixed(value, 4); }
    Writer& varints(std::initializer_list<std::uint64_t> values);
    Writer& append(ByteView bytes);
    Writer& text(std::string_view text);

    const Bytes& bytes() const { return bytes_; }
    operator Bytes() const { return bytes_; }

private:
    Writer& fixed(std::uint64_t value, int size);

    Bytes bytes_;
};

Bytes encode(const DecodedScan& scan);
Bytes encode(const DecodedCatalogue& catalogue);

/// A plain book, or one with a sidecar when it has `bid_rows`.
Bytes encode(const DecodedBook& book);

/// The form that travels as a stream. The book has `bid_rows`.
Bytes encode_streamed(const DecodedBook& book);

/// A valid book with plain, suffixed and pet keys, and one bid row for each entry.
DecodedBook sample_book(int entries, std::uint32_t at = 1'800'000'000);

/// One pass of a transfer.
std::vector<BulkFrame> chunk_frames(std::uint16_t id, ByteView transfer);

/// The one-chunk transfer that carries a message of a stream: its sub-kind, and what follows.
BulkFrame stream_frame(std::uint16_t id, std::uint32_t at, ByteView message);

/// One pass of a stream: its fragments, and then its manifest.
std::vector<BulkFrame> stream_frames(std::uint16_t id, std::uint32_t at, ByteView book);

MainFrameBytes frame_bytes(const StripPayload& payload);
BulkFrameBytes frame_bytes(const BulkFrame& frame);

}  // namespace qvn::strip::painter
