#include "api/records/live.h"

#include "api/json/read.h"
#include "api/records/change_ref_schema.h"

namespace qvn::json {

using namespace api;

// clang-format off
template <>
constexpr auto schema<LiveCheckpoint> = record(
    "LiveCheckpoint",
    required("seq", &LiveCheckpoint::seq),
    required("url", &LiveCheckpoint::url));

template <>
constexpr auto schema<LiveMessage::Hello> = record(
    "variant LiveMessage::Hello",
    required("market", &LiveMessage::Hello::market),
    defaulted("seq", &LiveMessage::Hello::seq),
    optional("checkpoint", &LiveMessage::Hello::checkpoint),
    defaulted("changes", &LiveMessage::Hello::changes),
    defaulted("features", &LiveMessage::Hello::features));

template <>
constexpr auto schema<LiveMessage::Ah> = record(
    "variant LiveMessage::Ah",
    required("market", &LiveMessage::Ah::market),
    required("seq", &LiveMessage::Ah::seq),
    optional("url", &LiveMessage::Ah::url),
    required("at", &LiveMessage::Ah::at));

template <>
constexpr auto schema<LiveMessage::Roles> = record(
    "variant LiveMessage::Roles",
    defaulted("features", &LiveMessage::Roles::features));
// clang-format on

}  // namespace qvn::json

namespace qvn::api {
namespace {

using json::Parser;

constexpr std::string_view kTagKey = "t";

LiveMessage::Kind read_tag(Parser& parser) {
    return LiveMessage::tag_from_str(parser.string({"variant identifier"}));
}

/// The first pass: finds the tag, and checks that all else is well-formed.
LiveMessage::Kind find_kind(Parser& parser) {
    std::optional<LiveMessage::Kind> kind;
    if (parser.open('{')) {
        for (bool first = true; const auto key = parser.next_key(first); first = false) {
            const bool is_tag = *key == kTagKey;
            if (is_tag && kind) parser.refuse(fmt::format("duplicate field `{}`", kTagKey));
            parser.colon();
            if (is_tag) {
                kind = read_tag(parser);
            } else {
                parser.check_value();
            }
        }
    } else if (parser.open('[')) {
        if (parser.next_element(true)) kind = read_tag(parser);
        while (kind && parser.next_element(false)) parser.check_value();
    } else {
        parser.refuse_value({"internally tagged enum LiveMessage"});
    }
    if (!kind) parser.refuse(fmt::format("missing field `{}`", kTagKey));
    return std::move(*kind);
}

/// The second pass, over the same text: to it the tag is one more unknown key.
template <class Kind>
void read_fields(Parser parser, Kind& kind) {
    if (parser.open('{')) return json::read_members(parser, kind);
    parser.open('[');
    parser.skip_value();
    json::read_elements(parser, kind, false);
}

void read_fields(const Parser&, LiveMessage::Other&) {}

}  // namespace

LiveMessage::Kind LiveMessage::tag_from_str(std::string_view tag) {
    if (tag == "hello") return Hello{};
    if (tag == "ah") return Ah{};
    if (tag == "roles") return Roles{};
    return Other{};
}

Parsed<LiveMessage> client::parse_live_message(std::string_view text) {
    return json::read_with(text, [](Parser& parser) {
        LiveMessage message{find_kind(parser)};
        std::visit([&](auto& kind) { read_fields(parser.replay(), kind); }, message.kind);
        return message;
    });
}

}  // namespace qvn::api
