#include "manifest/assets.h"

#include <cstdint>
#include <memory>

#include <brotli/decode.h>

#include "base/embedded.h"
#include "base/panic.h"

namespace quillvane::manifest {

extern const qvn::EmbeddedFiles kPackedFrontend;

namespace {

std::string expand(std::string_view packed) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder) throw std::bad_alloc();

    const auto* input = reinterpret_cast<const std::uint8_t*>(packed.data());
    std::size_t input_left = packed.size();
    std::string content;
    for (;;) {
        // Given no room, the decoder keeps its output until that is taken.
        std::size_t room = 0;
        const auto step = BrotliDecoderDecompressStream(decoder.get(), &input_left, &input, &room,
                                                        nullptr, nullptr);
        if (step == BROTLI_DECODER_RESULT_SUCCESS) return content;
        if (step != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            qvn::panic("an embedded asset is not valid Brotli");
        }
        std::size_t size = 0;
        const auto* output = BrotliDecoderTakeOutput(decoder.get(), &size);
        content.append(reinterpret_cast<const char*>(output), size);
    }
}

}  // namespace

FrontendAssets FrontendAssets::embedded() {
    FrontendAssets assets;
    for (const auto& file : kPackedFrontend) {
        assets.packed_.emplace('/' + std::string(file.name), file.content);
    }
    return assets;
}

std::optional<std::string> FrontendAssets::get(std::string_view path) const {
    const auto found = packed_.find(path);
    if (found == packed_.end()) return std::nullopt;
    return expand(found->second);
}

std::vector<std::pair<std::string, std::string>> FrontendAssets::list() const {
    std::vector<std::pair<std::string, std::string>> assets;
    for (const auto& [path, packed] : packed_) assets.emplace_back(path, expand(packed));
    return assets;
}

std::vector<std::string> FrontendAssets::csp_hashes(std::string_view page) const {
    auto hashes = global_hashes_;
    if (const auto own = page_hashes_.find(page); own != page_hashes_.end()) {
        hashes.insert(hashes.end(), own->second.begin(), own->second.end());
    }
    return hashes;
}

}  // namespace quillvane::manifest
