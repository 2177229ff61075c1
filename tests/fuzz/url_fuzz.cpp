#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/url.h"

using qvn::net::Url;

/// Whatever is accepted reads back from its own text unchanged, so what was checked is what is
/// sent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Url base = *Url::parse("https://user@host:8/a/b?c");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& url : {Url::parse(text), base.join(text)}) {
        if (url && Url::parse(url->text()) != url) std::abort();
    }
    return 0;
}
