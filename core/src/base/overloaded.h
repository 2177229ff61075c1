#pragma once

namespace qvn {

/// One visitor from several lambdas: `std::visit(Overloaded{[](A) {}, [](B) {}}, variant)`.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

}  // namespace qvn
