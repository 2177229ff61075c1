// Any bytes as a transfer: what a decoder accepts has to survive being encoded and decoded again.

#include "base/panic.h"
#include "strip/book.h"
#include "strip/catalogue.h"
#include "strip/painter/encoder.h"
#include "strip/scan.h"

namespace qvn::strip {
namespace {

void check(auto decode, ByteView bytes) {
    const auto record = decode(bytes);
    if (record && decode(painter::encode(*record)) != record) panic("the record changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(decode_scan, {data, size});
    check(book::decode_book, {data, size});
    check(catalogue::decode_catalogue, {data, size});
    return 0;
}

}  // namespace qvn::strip
