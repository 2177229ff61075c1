#include "api/gzip.h"

#include <algorithm>
#include <array>

#define ZLIB_CONST
#include <zlib.h>

#include "base/panic.h"
#include "base/scope_exit.h"
#include "base/units.h"

namespace qvn::api::gzip {
namespace {

using namespace std::string_view_literals;

/// Magic, deflate, no flags, no time, no hint and no operating system.
constexpr auto kHeader = "\x1f\x8b\x08\0\0\0\0\0\0\xff"sv;
constexpr auto kMagic = kHeader.substr(0, 2);
constexpr auto kMagicAndMethod = kHeader.substr(0, 3);
constexpr std::size_t kFlagsOffset = 3;
constexpr std::size_t kTrailerBytes = 8;

enum Flag { kHeaderCrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10 };

/// To zlib, a negative window size means a bare deflate stream.
constexpr int kRawDeflate = -MAX_WBITS;
constexpr int kMemoryLevel = 8;

/// No deflate stream unpacks to more than this many times its size.
constexpr std::size_t kMaxExpansion = 1032;

using Piece = std::array<char, 32_KiB>;

std::uint32_t little_endian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        value |= std::uint32_t{static_cast<unsigned char>(bytes[index])} << (8 * index);
    }
    return value;
}

void append_little_endian(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
}

/// Lets `step`, zlib's deflate or inflate, take from `input` and fill `piece`.
template <class Step>
std::string_view pump(z_stream& stream, std::string_view& input, Piece& piece, Step step) {
    // zlib counts in 32 bits.
    const auto offered = static_cast<uInt>(std::min(input.size(), 1024_MiB));
    stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    stream.avail_in = offered;
    stream.next_out = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_out = static_cast<uInt>(piece.size());
    step(offered == input.size());
    input.remove_prefix(offered - stream.avail_in);
    return {piece.data(), piece.size() - stream.avail_out};
}

void append_deflated(std::string& out, std::string_view input, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, kRawDeflate, kMemoryLevel, Z_DEFAULT_STRATEGY)) {
        panic("a deflater");
    }
    const ScopeExit end([&] { deflateEnd(&stream); });

    Piece piece;
    for (int status = Z_OK; status != Z_STREAM_END;) {
        out += pump(stream, input, piece,
                    [&](bool last) { status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH); });
    }
}

/// Inflates into `out` for as long as that has room reserved, and returns the full size.
Result<std::size_t> inflate_into(std::string& out, std::string_view input, std::size_t cap) {
    z_stream stream{};
    if (inflateInit2(&stream, kRawDeflate) != Z_OK) panic("an inflater");
    const ScopeExit end([&] { inflateEnd(&stream); });

    Piece piece;
    std::size_t size = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        const std::string_view made =
            pump(stream, input, piece, [&](bool) { status = inflate(&stream, Z_NO_FLUSH); });
        if (made.size() > cap - size) return fail("the output exceeds {} bytes", cap);
        size += made.size();
        if (size <= out.capacity()) out += made;
    }
    if (status == Z_STREAM_END) return size;
    return status == Z_BUF_ERROR ? fail("the stream ends early") : fail("the stream is invalid");
}

/// Where the deflate stream starts; that may be past the end.
Result<std::size_t> header_size(std::string_view data) {
    const char flags = data[kFlagsOffset];
    std::size_t size = kHeader.size();
    if (flags & kExtra) size += 2 + little_endian(data.substr(size, 2));
    for (const Flag text : {kName, kComment}) {
        if (!(flags & text)) continue;
        const std::size_t end = data.find('\0', size);
        if (end == data.npos) return fail("bad gzip header");
        size = end + 1;
    }
    return flags & kHeaderCrc ? size + 2 : size;
}

}  // namespace

std::string gzip(std::string_view bytes, int level) {
    std::string member(kHeader);
    append_deflated(member, bytes, level);
    append_little_endian(member, crc32(bytes));
    append_little_endian(member, static_cast<std::uint32_t>(bytes.size()));
    return member;
}

Result<std::string> gunzip(std::string_view data, std::size_t cap) {
    if (data.size() < kHeader.size() + kTrailerBytes || !data.starts_with(kMagicAndMethod)) {
        return fail("not gzip");
    }
    const std::size_t start = TRY(header_size(data));
    const std::size_t trailer = data.size() - kTrailerBytes;
    if (start > trailer) return fail("short gzip");
    const std::string_view stream = data.substr(start, trailer - start);
    const std::uint32_t stated_crc = little_endian(data.substr(trailer, 4));
    const std::size_t stated_size = little_endian(data.substr(trailer + 4));

    // A buffer that grew would hold its old and new storage at once, together more than the cap.
    // Only output of the stated size can pass the check, so that is all the room there is.
    std::string out;
    if (stated_size <= cap) out.reserve(std::min(stated_size, stream.size() * kMaxExpansion));
    const std::size_t size = TRY(context(inflate_into(out, stream, cap), "inflate"));
    if (size != stated_size || crc32(out) != stated_crc) return fail("gzip check failed");
    return out;
}

bool has_magic(std::string_view data) {
    return data.starts_with(kMagic);
}

std::uint32_t crc32(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace qvn::api::gzip
