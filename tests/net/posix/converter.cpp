#include "net/converter.h"

namespace qvn::net {

// The library reads these without the transitional mapping, as browsers do, so ß stays xn--zca.
std::vector<std::string_view> hosts_that_idna2003_read_otherwise() {
    return {
        "\u00DF",
        "xn--zca",
        "stra\u00DFe.example",
        "xn--strae-oqa.example",
        "\u03C2",
        "\u03B2\u03CC\u03BB\u03BF\u03C2",
        "xn--nxasmm1c",
        "a\u200Db",
        "\u0915\u094D\u200D",
        "\u0915\u094D\u200C\u0937",
        "xn--11b2ezcs70k",
        "\u2603\u200D",
        "\u0301a",
    };
}

// The library refuses the snowman, and its transitional processing, which allows it, maps ß to ss.
std::vector<std::string_view> hosts_refused_for_a_deviation() {
    return {"\u2603\u00DF", "\u2603.stra\u00DFe"};
}

}  // namespace qvn::net
