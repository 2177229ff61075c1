#include <benchmark/benchmark.h>

#include "net/url.h"

namespace qvn::net {
namespace {

/// A label that fills the cap of the answers that hand out addresses of files.
constexpr std::size_t kLength = std::size_t{1} << 20;

void check(benchmark::State& state, const std::string& label) {
    const std::string address = "https://" + label + "/";
    for (auto _ : state) benchmark::DoNotOptimize(Url::parse(address));
}

void plain_label(benchmark::State& state) {
    check(state, std::string(kLength, 'a'));
}
BENCHMARK(plain_label)->Unit(benchmark::kMicrosecond);

/// Punycode whose first half is taken as it stands and whose second half inserts one character
/// before all of the first, which would cost the square of the length if it were decoded.
void crafted_label(benchmark::State& state) {
    const std::size_t half = (kLength - 5) / 2;
    check(state, "xn--" + std::string(half, 'a') + "-" + std::string(kLength - 5 - half, 'a'));
}
BENCHMARK(crafted_label)->Unit(benchmark::kMicrosecond);

/// Valid international labels as long as DNS allows, each of which the converter would check.
void international_labels(benchmark::State& state) {
    const std::string label = "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-8yf.";
    std::string domain;
    while (domain.size() + label.size() <= kLength) domain += label;
    check(state, domain + std::string(kLength - domain.size(), 'a'));
}
BENCHMARK(international_labels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvn::net
