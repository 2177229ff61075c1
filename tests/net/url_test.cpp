/*
 * Checks the URL parser in two ways. The first group sends the same text to a Node peer and
 * compares its reading with ours, so those lists hold inputs without expected results. The second
 * group states its results outright, for single pieces, error messages, length limits and edits to
 * a URL. The peer must be running for the first group, while the second needs nothing but the
 * parser.
 */
#include "net/url.h"

#include "net/converter.h"
#include "net/peers.h"
#include "net/percent.h"

namespace qvn::net {
namespace {

using test::error_of;
using test::must;

class UrlAgainstNode : public PeerTest {
protected:
    void expect_same(const std::string& text, std::string_view base = "") {
        // The base itself has to parse, or must() fails the test; only the text under test may be
        // invalid.
        const auto ours = base.empty() ? Url::parse(text) : must(Url::parse(base)).join(text);
        // The base is encoded so that its own "?", "#" and "&" stay inside the query value.
        const Url node = peer("PLAIN", "/url?base=" + percent::encode(base, percent::kSegment));
        // The text travels as the request body, where its spaces, tabs and control bytes need no
        // encoding. A refusal on either side reads "invalid", so agreeing to refuse counts as a
        // match.
        EXPECT_EQ(ours ? ours->text() : "invalid", body_of({"POST", node, {}, text})) << text;
    }
};

// Many entries sit on either side of a limit. Port 65536 is one too many, 4294967296 is one more
// than a 32-bit address holds, and in "1.2.65536" the last number has to fit in two bytes. The
// number 2130706433 is 0x7F000001, which is 127.0.0.1.
TEST_F(UrlAgainstNode, ReadsAbsoluteAddressesAlike) {
    // clang-format off
    for (const char* text : {
        " \x01HTTPS://Live.QVN.Example:443/A?b#c ", "https://a.example:8443", "http://a:80",
        "http://a:", "http://a:0", "http://a:00080", "http://a:65536", "http://a:+1", "http://a:1x",
        "ht\ttp://a.\nexample/\rb", "https:a.example", "https:///a", "https:\\\\a\\b/c", "https://",
        "https://:443", "https://@a", "https://:@a", "https://u@a", "https://:p@a", "https://u@",
        "https://u:p:q@r@a", "https://good.example\\@evil.example", "https://a#@b", "https://a?@b",
        "a.example", "a.example:443", "//a", "", ":", "1http://a", "mailto:A@b?c d", "data:,a b#c",
        "about:blank", "file:///C:/a/../b", "file://localhost/a", "file://Host/a", "file:a",
        "ftp://a:21", "wss://a:443", "app://Host:80/a\\b/../c", "app://", "app://:1", "app:/.//a",
        "http://%6Cocalhost", "http://a%2Fb", "http://a b", "http://a%", "http://a%00",
        "http://a_b", "http://localhost.", "http://B\u00DCcher.example", "http://\uFF4Cocalhost",
        "http://a\uFF0Fb", "http://%FF", "http://127.1", "http://0x7F.0.0.01", "http://2130706433",
        "http://127.0.0.1.", "http://1.2.3.4.5", "http://256.0.0.1", "http://1.2.65536",
        "http://4294967296", "http://09.1", "http://a.1", "http://1.a", "http://0x", "http://1..2",
        "http://[::1]:8", "http://[0:0:0:0:0:0:0:1]", "http://[A:0:0:b:0:0:0:c]", "http://[::]",
        "http://[1:0:0:2:3:0:0:4]", "http://[1:2:3:4:5:6:7::]", "http://[::ffff:1.2.3.4]",
        "http://[::1.2.3]", "http://[1::2::3]", "http://[1:2]", "http://[::1", "http://[::1]x",
        "http://[::00001]", "http://[::1%25eth0]", "http://a/b/../../c/.", "http://a/b/%2E%2e/c",
        "http://a/b/.%2e", "http://a/b/..%2Fc", "http://a//b//../c", "http://a/b\\..\\c",
        "http://a/ \"<>`{}%zz\u00E9\x7F?' \"<>`{}\u00E9#' \"<>`{}#", "http://a?", "http://a#",
    }) expect_same(text);
    // clang-format on
}

TEST_F(UrlAgainstNode, ResolvesReferencesAlike) {
    // The bases are a web address with every part, a scheme of no special standing, and an opaque
    // path, against which few references can be resolved.
    for (const char* base : {"https://u@a:8/b/c?q#f", "app://a/b/", "mailto:a"}) {
        // "https:d" is relative to the first base, which shares its scheme, whereas "http:d" names
        // the host "d".
        for (const char* text : {"", "d", "./", "..", "../../../d", "/d", "\\d", "//d", "/\\d",
                                 "?r", "#g", "https:d", "https://d", "http:d", "d:e", "/d:e"}) {
            expect_same(text, base);
        }
    }
}

TEST_F(UrlAgainstNode, ReadsInternationalHostsAlike) {
    // clang-format off
    std::vector<std::string_view> hosts{
        "%e2%98%83", "%F0%9F%92%A9", "%C3%BC", "%78n--n3h", "xn--n3h.%e2%98%83", "\u2603.xn--tda",
        "\u2615", "\u00BD", "\u2488", "xn--n3h", "XN--N3H", "xn--ls8h", "xn--Bcher-KVA.example",
        "a.xn--ls8h.", "a.b.c.xn--pokxncvks", "xn--pokxncvks", "%78n--pokxncvks", "xn--", "1.xn--",
        "xn--a", "xn--zz", "xn--09", "xn--0.pt", "xn---abc", "xn--xn--a", "xn--hxa.xn--zz",
        "B\u00FCcher.xn--zz", "xn--u-ccb", "xn--1ug.example", "xn--a-ecp.ru", "xn--ab", "ab--c",
        "xn-a", "\u4E2D\u56FD", "xn--fiqs8s", "xn--80akhbyknj4f.xn--fiqs8s",
        "\u2603\u2615\u26BD\u2665", "xn--n3hwb4p6l",
        // The longest label that DNS carries. Node reads longer ones, which our converters refuse.
        "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-8yf",
    };
    // clang-format on
    std::ranges::copy(hosts_that_idna2003_read_otherwise(), std::back_inserter(hosts));
    // Hosts are tried in percent-encoded, Unicode and "xn--" spellings, since each takes a
    // different way to the converter.
    for (const std::string_view host : hosts) expect_same(fmt::format("https://{}/", host));
}

TEST(Url, GivesItsPiecesAndTheReasonForARefusal) {
    // The user name is empty, but the password alone has to count as credentials. The "?" with
    // nothing after it gives a query that is empty.
    const Url url = must(Url::parse("HTTPS://:secret@Host:8443/a?#"));
    EXPECT_EQ(url.origin(), "https://host:8443");
    EXPECT_TRUE(url.has_credentials());
    EXPECT_EQ(url.query(), "");
    EXPECT_EQ(must(Url::parse("mailto:a@b")).host(), "");

    EXPECT_EQ(error_of(Url::parse("a.example")), "relative URL without a base");
    EXPECT_EQ(error_of(Url::parse("https://")), "empty host");
    // Labels that decode to plain ASCII, which the current standard refuses and Node 20 does not.
    for (const char* host : {"xn--ss-", "xn--ab-", "xn----", "xn--7-"}) {
        EXPECT_EQ(error_of(Url::parse(fmt::format("https://{}", host))),
                  "invalid international domain name");
    }
    // Node reads these. The converter could read them only by mapping ß away, to another host.
    for (const std::string_view host : hosts_refused_for_a_deviation()) {
        // Both converters' lists come through the same function, so the message must not depend on
        // which one refused.
        EXPECT_EQ(error_of(Url::parse(fmt::format("https://{}", host))),
                  "invalid international domain name")
            << host;
    }
}

/// A name of `length` characters in labels of 50, spelled with `letter` and `dot`.
std::string spelled(std::size_t length, std::string_view letter = "a", std::string_view dot = ".") {
    std::string name;
    // Every 51st character is a dot. A length of 253 gives four labels of 50 and one of 49, so 254
    // breaks the limit on the name and not the one on a label.
    for (std::size_t i = 0; i < length; ++i) name += i % 51 == 50 ? dot : letter;
    return name;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// DNS carries no name longer than 253 bytes and a final dot, in whichever form it was written.
TEST(Url, HoldsADomainToWhatDnsCarriesInEachForm) {
    const std::string longest = spelled(253);
    // "xn--bcher-kva." is 14 bytes, so 17 of them and 15 letters make 253. The Unicode spelling
    // must be measured in this form, and one more letter takes either spelling to 254.
    const std::string ace = repeated("xn--bcher-kva.", 17) + std::string(15, 'a');
    // A label of 63 bytes, the most allowed. Four with their dots and one letter make 257, so the
    // name is too long though every label fits.
    const std::string ace_label = "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-8yf";
    // An empty `read` means that the host must be refused. Numeric hosts are exempt from the
    // length limit as long as they form an address, because leading zeros add length and no value:
    // 300 zeros and a 1 are still 0.0.0.1.
    const struct {
        std::string host;
        std::optional<std::string> read;
    } cases[] = {
        {longest, longest},
        {longest + ".", longest + "."},
        {spelled(253, "%41"), longest},
        // Three bytes for each letter and dot of the ASCII form.
        {spelled(253, "\uFF41", "\uFF0E"), longest},
        // Four bytes for each letter.
        {spelled(253, "\U0001D41A"), longest},
        {repeated("b\u00FCcher.", 17) + std::string(15, 'a'), ace},
        {ace, ace},
        {std::string(300, '0') + "1", "0.0.0.1"},
        {"0x" + std::string(300, '0') + "7f.1", "127.0.0.1"},
        // Four numbers and a final dot, the most dots that an address has.
        {fmt::format("{0}1.{0}2.{0}3.{0}4.", std::string(80, '0')), "1.2.3.4"},
        {spelled(254), std::nullopt},
        {longest + "..", std::nullopt},
        {spelled(254, "%41"), std::nullopt},
        {spelled(254, "\uFF41", "\uFF0E"), std::nullopt},
        {repeated("b\u00FCcher.", 17) + std::string(16, 'a'), std::nullopt},
        {ace + "a", std::nullopt},
        {repeated(ace_label + ".", 4) + "a", std::nullopt},
        {repeated("1.", 200) + "1", std::nullopt},
    };
    for (const auto& [host, read] : cases) {
        const auto url = Url::parse(fmt::format("https://{}/", host));
        // A converter may refuse a long name itself, in words of its own.
        EXPECT_EQ(url ? std::optional<std::string>(url->host()) : std::nullopt, read) << host;
    }
}

TEST(Url, AnAppendedSegmentIsAlwaysOneLevel) {
    // Port 80 is not the default for https, so it is kept here. It becomes the default once the
    // scheme is ws, and the final text no longer shows it.
    Url url = must(Url::parse("https://a:80"));
    // ".." and "." leave no trace in the result and do not climb. Separators are encoded, and the
    // "%" of "%2e%2e" becomes "%25" so that it cannot be read as dots. The tab is encoded too,
    // since a parser strips a raw one, which would leave "..".
    for (const char* segment : {"api", "..", ".", "a/b\\c?d#e", "%2e%2e", ".\t."}) {
        url.append_segment(segment);
    }
    url.set_query("market=a b#c");
    url.set_scheme("ws");
    EXPECT_EQ(url.text(), "ws://a/api/a%2Fb%5Cc%3Fd%23e/%252e%252e/.%09.?market=a%20b%23c");
    // The text has to parse back to the same URL, so that no edit leaves a form that a second
    // reading would change.
    EXPECT_EQ(must(Url::parse(url.text())), url);
}

}  // namespace
}  // namespace qvn::net
