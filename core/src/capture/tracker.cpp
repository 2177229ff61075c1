/*
 * Folds what the strip's stream delivers into one running snapshot. Each step first rates how
 * fresh the strip is, then decodes the transfers completed since the last step by their leading
 * byte, and copies the decoder's counters when there is a decoder. Decoded results go on the
 * snapshot's lists beside running totals, while bytes that fail to decode only raise the refused
 * count. The serial of the last transfer taken is the state that keeps a transfer from being
 * decoded twice.
 */
#include "capture/tracker.h"

#include <utility>

#include "base/log.h"
#include "strip/book.h"
#include "strip/catalogue.h"
#include "strip/scan.h"

namespace qvn::capture {
namespace {

using strip::ByteView;
using strip::TransferKind;

constexpr Logger kLog{"qvn::app::tracker"};

constexpr Duration kLiveFor = 500ms;
constexpr Duration kStaleFor = 10s;

void refuse(TransferLists& lists, std::string_view record, ByteView bytes) {
    kLog.warn("{} of {} bytes was refused", record, bytes.size());
    ++lists.refused;
}

void take_scan(TransferLists& lists, ByteView bytes) {
    auto scan = strip::decode_scan(bytes);
    if (!scan) return refuse(lists, "a scan", bytes);
    kLog.info("scan at {} on the bulk strip ({} keys, complete: {})", scan->at, scan->items.size(),
              scan->complete);
    lists.scans.push(std::move(*scan));
    ++lists.scans_total;
}

void take_book(TransferLists& lists, ByteView bytes) {
    auto book = strip::book::decode_book(bytes);
    if (!book) return refuse(lists, "an order book", bytes);
    // A book without entries is valid but worth nothing: it counts neither as refused nor in the
    // total.
    if (book->entries.empty()) return;
    kLog.info("order book at {} ({} auctions, complete: {})", book->at, book->auctions,
              book->complete);
    lists.books.push(std::move(*book));
    ++lists.books_total;
}

void take_catalogue(TransferLists& lists, ByteView bytes) {
    auto catalogue = strip::catalogue::decode_catalogue(bytes);
    if (!catalogue) return refuse(lists, "a catalogue", bytes);
    kLog.info("catalogue of {} names (client {})", catalogue->entries.size(), catalogue->build);
    lists.catalogues.push(std::move(*catalogue));
    ++lists.catalogues_total;
}

void take_transfer(TransferLists& lists, ByteView bytes) {
    // This check has to come first, because the kind is read from the first byte.
    if (bytes.empty()) return kLog.debug("a transfer of kind none ignored");
    // A byte that matches no enumerator falls out of the switch and is only logged.
    switch (TransferKind{bytes.front()}) {
    case TransferKind::Scan: return take_scan(lists, bytes);
    case TransferKind::Book:
    case TransferKind::BookWithBids:
    case TransferKind::StreamedBook: return take_book(lists, bytes);
    case TransferKind::Catalogue: return take_catalogue(lists, bytes);
    case TransferKind::StreamFrame: return;
    }
    kLog.debug("a transfer of kind {} ignored", bytes.front());
}

std::optional<strip::TransferProgress> progress(const strip::StreamState& stream, Instant now) {
    if (const auto streamed = strip::stream::stream_progress(stream.streams, now)) return streamed;
    return strip::stream::transfer_progress(stream.transfers, now);
}

}  // namespace

void Tracker::session_opened() {
    current_.capture_error.reset();
    ++current_.session;
    // Without this reset the new session's first transfers would pass for ones already taken.
    last_serial_ = 0;
}

void Tracker::session_unavailable(const Error& reason) {
    current_.capture_error = reason.message;
}

const CaptureSnapshot& Tracker::step(const strip::StreamState& stream,
                                     const strip::DecoderState* decoder, Instant now) {
    rate_strip(stream, now);
    collect(stream, now);
    if (decoder) {
        current_.hdr = decoder->tone.has_value();
        current_.color_shift = decoder->counters.color_shift;
        current_.last_color_error = decoder->counters.last_color_error;
        current_.crc_fail = decoder->counters.crc_fail;
    }
    return current_;
}

void Tracker::rate_strip(const strip::StreamState& stream, Instant now) {
    if (stream.payload && stream.last_good && now - *stream.last_good <= kLiveFor) {
        current_.addon = stream.payload->addon;
        current_.strip = StripState::live;
        addon_at_ = now;
    } else if (addon_at_) {
        // Measured from the last live step, not from the last good read: 8 s after it the strip is
        // stale, 12 s after it gone. The addon last seen stays in the snapshot, and before the
        // first live step the state is left as it was.
        current_.strip = now - *addon_at_ <= kStaleFor ? StripState::stale : StripState::gone;
    }
}

void Tracker::collect(const strip::StreamState& stream, Instant now) {
    current_.transfers.receiving = progress(stream, now);
    // A serial below the last one taken means that the numbering has started over.
    if (stream.serial < last_serial_) last_serial_ = 0;
    for (const auto& [serial, bytes] : stream.completed) {
        // Counts on ascending serials: with 4 taken and 3, 4 and 5 in the list, only 5 is decoded.
        if (serial <= last_serial_) continue;
        // Recorded whatever the decoding gives, so a refused transfer is not tried again at the
        // next step.
        last_serial_ = serial;
        take_transfer(current_.transfers, *bytes);
    }
}

}  // namespace qvn::capture
