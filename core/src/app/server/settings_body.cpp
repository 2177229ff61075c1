/*
 * Turns the body of a settings request into a patch, or into the plain-text reply that refuses it.
 * The schemas tie JSON keys to the members of the patch records, and the JSON reader follows them.
 * The content type is checked first, then the size, then the syntax, then the types, and the
 * status tells which failed: 415, 413, 400 or 422. A failed read of the body is also a 400.
 */
#include "app/server/settings_body.h"

#include "api/json/read.h"
#include "net/field_syntax.h"

namespace qvn::json {

using namespace app;

// clang-format off
template <>
constexpr auto schema<Ruleset> = enumeration<Ruleset>(
    "Ruleset", {{"normal", Ruleset::normal}, {"pvp", Ruleset::pvp}, {"rp", Ruleset::rp}});

// A key that is absent leaves its member empty, which later means no change. The keys are what
// clients send, so staleMinutes differs from its member's name.
template <>
constexpr auto schema<ScanPatch> = record(
    "ScanPatch",
    optional("on", &ScanPatch::on),
    optional("book", &ScanPatch::book),
    optional("live", &ScanPatch::live),
    optional("staleMinutes", &ScanPatch::stale_minutes));

template <>
constexpr auto schema<WowPatch> = record(
    "WowPatch",
    optional("root", &WowPatch::root),
    optional("flavor", &WowPatch::flavor),
    optional("install", &WowPatch::install));

template <>
constexpr auto schema<SettingsPatch> = record(
    "SettingsPatch",
    optional("server", &SettingsPatch::server),
    optional("ruleset", &SettingsPatch::ruleset),
    optional("upload", &SettingsPatch::upload),
    optional("scan", &SettingsPatch::scan),
    optional("wow", &SettingsPatch::wow));
// clang-format on

}  // namespace qvn::json

namespace qvn::app::server {
namespace {

constexpr std::size_t kBodyLimit = 2_MiB;
// Bounds how deep a skipped value may nest. Both readings in read_patch use it, so that they agree
// on what is too deep.
constexpr std::size_t kDeepestNesting = 128;
/// The patch, and the records in it, whose keys a failure names.
constexpr int kRecordLevels = 2;

bool is_json(std::string_view content_type) {
    const std::string type = net::media_type(content_type).value_or("");
    // Takes "application/json" and types such as "application/merge-patch+json"; "text/json" is
    // refused, and so is a missing or unreadable type, which arrives here as an empty text.
    return type == "application/json" ||
           (type.starts_with("application/") && type.ends_with("+json"));
}

template <class... Args>
std::unexpected<net::Reply> refuse(std::uint16_t status, fmt::format_string<Args...> message,
                                   Args&&... args) {
    return std::unexpected(
        net::Reply::text(status, fmt::format(message, std::forward<Args>(args)...)));
}

/// Passes over a value as the reader does over an unknown key's: its grammar and its texts'
/// characters count, its types do not.
void pass_over(json::Parser& parser, int record_levels) {
    // With {"scan": {"on": 1}} the outer object is entered at level 2 and scan's at level 1; the 1
    // is met at level 0 and skipped whole. A value that is no object is skipped at any level.
    if (record_levels == 0 || !parser.open('{')) return parser.skip_value();
    for (bool first = true; const auto key = parser.next_key(first); first = false) {
        // The name is copied because the parser moves on to the value while under_key still needs
        // it for the path of a failure.
        const std::string name(*key);
        parser.colon();
        json::under_key(name, [&] { pass_over(parser, record_levels - 1); });
    }
}

/// A patch that is not well-formed is refused as such, even where a value of the wrong type
/// comes first.
Result<SettingsPatch, json::JsonReadError> read_patch(std::string_view body) {
    const json::Limits limits{.skipped_depth = kDeepestNesting};
    auto patch = json::read<SettingsPatch>(body, limits);
    // Only a failure of type or content needs the second reading. In {"upload": 1, "scan": } the
    // first reading can stop at the 1, and the second finds the broken syntax after it, so the
    // answer is 400 and not 422.
    if (patch || patch.error().kind == json::JsonReadError::Kind::syntax) return patch;
    const auto well_formed = json::read_with(
        body,
        [](json::Parser& parser) {
            pass_over(parser, kRecordLevels);
            return true;
        },
        limits);
    if (!well_formed) return std::unexpected(well_formed.error());
    // The text is well-formed, so the failure of the first reading stands.
    return patch;
}

Result<SettingsPatch, net::Reply> parse_patch(std::string_view body) {
    auto patch = read_patch(body);
    if (patch) return *std::move(patch);

    const json::JsonReadError& error = patch.error();
    // A failure outside any key has an empty path, and then the colon is left out too.
    const auto reason = fmt::format("{}{}{}", error.path, error.path.empty() ? "" : ": ", error);
    if (error.kind == json::JsonReadError::Kind::syntax) {
        return refuse(400, "Failed to parse the request body as JSON: {}", reason);
    }
    return refuse(422, "Failed to deserialize the JSON body into the target type: {}", reason);
}

}  // namespace

Task<Result<SettingsPatch, net::Reply>> read_settings_body(net::IncomingRequest& request) {
    // Refused before the body is read, so a wrong type costs no buffering.
    if (!is_json(request.headers.get("Content-Type").value_or(""))) {
        co_return refuse(415, "Expected request with `Content-Type: application/json`");
    }
    const auto body = co_await request.read_body(kBodyLimit);
    if (!body) {
        co_return refuse(body.error().too_large ? 413 : 400,
                         "Failed to buffer the request body: {}", body.error().reason);
    }
    co_return parse_patch(*body);
}

}  // namespace qvn::app::server
