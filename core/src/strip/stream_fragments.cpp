/*
 * Puts a book together from numbered fragments and a manifest, which may come in any order. A
 * frame is checked against its own checksum, then read into a message and stored in the open
 * stream of its key; once the manifest is there and as many fragments as it counts, the joined
 * bytes are checked and returned. A stream that completes, fails, is contradicted or is no longer
 * named moves from `open` to `closed`, where its key keeps late frames from opening it again.
 * Ageing happens only inside `push_fragment` and `age_streams`, both of which are told the time.
 */
#include "strip/stream_fragments.h"

#include <algorithm>
#include <string>
#include <variant>

#include "base/result.h"
#include "strip/reader.h"
#include "strip/reassembly.h"
#include "strip/records.h"

namespace qvn::strip::stream {
namespace {

constexpr std::size_t kMaxOpen = 2;
constexpr std::size_t kMaxClosed = 16;
constexpr auto kClosedMemory = 120s;
constexpr auto kAbsenceLimit = 2s;

// What a chunk of 1516 bytes leaves after the kind (1), the stream's id (2), its time (4), the
// sub-kind (1) and the fragment's number (2).
constexpr std::size_t kFragmentBytes = 1506;
constexpr std::size_t kMaxFragments = 4096;

// The enumerators' values, 0 to 2, are compared with a byte of the frame, so their order must
// stay.
enum class SubKind : std::uint8_t { Fragment, Manifest, Abort };

// `data` only looks into the frame being pushed; `store` copies the bytes that it keeps.
struct Fragment {
    std::uint16_t number;
    ByteView data;
};

using Message = std::variant<Fragment, StreamManifest>;

std::optional<Message> read_fragment(wire::Reader& in) {
    const Fragment fragment{.number = in.u16(), .data = in.take(in.remaining())};
    if (fragment.data.empty() || fragment.number >= kMaxFragments) return std::nullopt;
    return fragment;
}

std::optional<Message> read_manifest(wire::Reader& in) {
    const StreamManifest manifest{.count = in.u16(), .length = in.u32(), .sum = in.u32()};
    in.require(TransferKind{in.u8()} == TransferKind::StreamedBook);
    in.require(manifest.count >= 1 && manifest.count <= kMaxFragments);
    // The count must be the length divided by the fragment size, rounded up: 4000 bytes give 5505
    // / 1506 = 3. A length of 0 would give 0, which the check above rules out.
    in.require(manifest.count == (manifest.length + kFragmentBytes - 1) / kFragmentBytes);
    if (!in.finished()) return std::nullopt;
    return manifest;
}

/// None for an abort and for anything malformed, which end a stream alike.
std::optional<Message> read_message(SubKind kind, wire::Reader& in) {
    switch (kind) {
    case SubKind::Fragment: return read_fragment(in);
    case SubKind::Manifest: return read_manifest(in);
    default: return std::nullopt;
    }
}

/// Whether the manifest has a place for the fragment, and of just its size.
bool fits(const StreamManifest& manifest, Fragment fragment) {
    if (fragment.number >= manifest.count) return false;
    // This cannot wrap, as the number is below a count that was rounded up from the length. Of
    // 4000 bytes, fragments 0 and 1 hold 1506 each and fragment 2 the remaining 988.
    const std::size_t rest = manifest.length - fragment.number * kFragmentBytes;
    return fragment.data.size() == std::min(rest, kFragmentBytes);
}

/// Both return false when the message contradicts what the stream holds.
bool store(OpenStream& stream, Fragment fragment) {
    if (stream.manifest && !fits(*stream.manifest, fragment)) return false;
    // A number already held keeps its first bytes; a repeat passes if it brings the same ones.
    const auto [held, is_new] =
        stream.fragments.try_emplace(fragment.number, fragment.data.begin(), fragment.data.end());
    return is_new || std::ranges::equal(held->second, fragment.data);
}

bool store(OpenStream& stream, StreamManifest manifest) {
    if (stream.manifest) return stream.manifest == manifest;
    stream.manifest = manifest;
    // Fragments that came ahead of the manifest were stored without a check of their place or
    // size, so they are checked now.
    return std::ranges::all_of(stream.fragments, [&](const auto& held) {
        return fits(manifest, {held.first, held.second});
    });
}

/// The joined fragments of a whole stream when they are the book that it announced, else why not.
Result<Bytes, std::string_view> book_of(const OpenStream& stream) {
    Bytes bytes = join(stream.fragments, stream.manifest->length);
    if (wire::adler32(bytes) != stream.manifest->sum) return std::unexpected("its checksum failed");
    wire::Reader in(bytes);
    in.require(TransferKind{in.u8()} == TransferKind::StreamedBook);
    // The book itself repeats the time in the stream's key, right after its kind.
    in.require(in.u32() == stream.key.at);
    if (!in.ok()) return std::unexpected("its fragments join to no book of its time");
    return bytes;
}

bool held_anything(const OpenStream& stream) {
    return stream.manifest || !stream.fragments.empty();
}

/// Says that `stream` is given up, unless too many were this minute.
void note_given_up(Streams& streams, const OpenStream& stream, std::string_view why, Instant now) {
    if (held_anything(stream) && tell_given_up(streams.given_up, now)) {
        log_given_up(stream, why);
    }
}

// Erasing invalidates references into `open`. The key is taken by value because callers may pass
// one that lies in the very stream being erased.
void close_stream(Streams& streams, StreamKey key, Instant now) {
    std::erase_if(streams.open, [&](const OpenStream& stream) { return stream.key == key; });
    push_bounded(streams.closed, {key, now}, kMaxClosed);
}

/// Closes a stream that did not complete.
void give_up(Streams& streams, StreamKey key, Instant now, std::string_view why) {
    const auto open = std::ranges::find(streams.open, key, &OpenStream::key);
    if (open != streams.open.end()) note_given_up(streams, *open, why, now);
    close_stream(streams, key, now);
}

/// A stream that is only idle is forgotten, not closed: it may start again.
void expire_streams(Streams& streams, Instant now) {
    std::erase_if(streams.closed, [&](const ClosedStream& stream) {
        return now - stream.closed_at >= kClosedMemory;
    });

    const auto is_abandoned = [&](const OpenStream& stream) {
        return stream.absent_since && now - *stream.absent_since >= kAbsenceLimit;
    };
    // Only abandoned streams are remembered as closed. This comes before the erasure, while their
    // keys can still be read.
    for (const OpenStream& stream : streams.open) {
        if (is_abandoned(stream)) push_bounded(streams.closed, {stream.key, now}, kMaxClosed);
    }
    std::erase_if(streams.open, [&](const OpenStream& stream) {
        if (is_abandoned(stream)) {
            note_given_up(streams, stream, "the strip names another transfer", now);
        } else if (is_idle(stream.last_active, now)) {
            note_given_up(streams, stream, "no new fragment for two minutes", now);
        } else {
            return false;
        }
        return true;
    });
}

bool is_closed(const Streams& streams, StreamKey key) {
    return std::ranges::find(streams.closed, key, &ClosedStream::key) != streams.closed.end();
}

OpenStream& find_or_open(Streams& streams, StreamKey key, Instant now) {
    const auto found = std::ranges::find(streams.open, key, &OpenStream::key);
    if (found != streams.open.end()) return *found;

    if (streams.open.size() >= kMaxOpen) {
        const auto stalest = std::ranges::min_element(streams.open, {}, &OpenStream::last_active);
        // The stream that makes room is closed too, so its later frames are ignored and do not
        // push out another in turn.
        give_up(streams, stalest->key, now, "newer streams needed its room");
    }
    return streams.open.emplace_back(OpenStream{.key = key, .last_active = now});
}

std::optional<Bytes> push_message(Streams& streams, StreamKey key, Message message, Instant now) {
    OpenStream& stream = find_or_open(streams, key, now);
    if (!std::visit([&](auto content) { return store(stream, content); }, message)) {
        give_up(streams, key, now, "a frame contradicts it");
        return std::nullopt;
    }
    stream.last_active = now;
    // All fragments held fit the manifest, so their numbers are below its count, and reaching that
    // count means that there are no gaps.
    if (!stream.manifest || stream.fragments.size() < stream.manifest->count) return std::nullopt;

    auto book = book_of(stream);
    // Logged before the stream is closed, since `stream` refers to nothing afterwards. A book that
    // fails is closed like a good one, so repeats of its frames do not start it over.
    if (!book) note_given_up(streams, stream, book.error(), now);
    close_stream(streams, key, now);
    if (!book) return std::nullopt;
    return *std::move(book);
}

}  // namespace

bool is_stream_frame(const BulkFrame& frame) {
    return frame.count == 1 && frame.index == 0 &&
           TransferKind{frame.data.front()} == TransferKind::StreamFrame;
}

std::optional<Bytes> push_fragment(Streams& streams, const BulkFrame& frame, Instant now) {
    expire_streams(streams, now);
    if (!is_stream_frame(frame) || frame.length > frame.data.size()) return std::nullopt;
    const ByteView transfer = std::span(frame.data).first(frame.length);
    // A misread frame is dropped here, before its key is looked at, so it cannot close a stream.
    // From here on, a malformed message counts as the sender's own and does end the stream.
    if (wire::adler32(transfer) != frame.sum) return std::nullopt;

    wire::Reader in(transfer);
    in.take(sizeof(TransferKind));
    const StreamKey key{.id = in.u16(), .at = in.u32()};
    const SubKind kind{in.u8()};
    if (!in.ok() || key.id == 0 || is_closed(streams, key)) return std::nullopt;

    if (const auto message = read_message(kind, in)) {
        return push_message(streams, key, *message, now);
    }
    // The key is closed even if no such stream is open, so fragments that arrive after their abort
    // are ignored.
    give_up(streams, key, now, "aborted, or a frame is malformed");
    return std::nullopt;
}

void age_streams(Streams& streams, std::uint16_t named, Instant now) {
    // Absence is counted from the first call that names another id, and being named again clears
    // it. A stream unnamed since second 10 is closed by a call at second 12, but not if it was
    // named at 11.
    for (OpenStream& stream : streams.open) {
        if (stream.key.id == named) {
            stream.absent_since.reset();
        } else if (!stream.absent_since) {
            stream.absent_since = now;
        }
    }
    expire_streams(streams, now);
}

void log_given_up(const OpenStream& stream, std::string_view why) {
    if (!held_anything(stream)) return;
    const std::string count = stream.manifest ? fmt::to_string(stream.manifest->count) : "?";
    kLog.info("gave up stream {} with {} of {} fragments: {}", stream.key.id,
              stream.fragments.size(), count, why);
}

std::optional<TransferProgress> stream_progress(const Streams& streams, Instant now) {
    const OpenStream* const latest = last_active_of(streams.open, now);
    if (!latest) return std::nullopt;
    // The count is 0 as long as the manifest has not come.
    return TransferProgress{static_cast<std::uint16_t>(latest->fragments.size()),
                            latest->manifest.value_or(StreamManifest{}).count};
}

}  // namespace qvn::strip::stream
