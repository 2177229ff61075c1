#include "app/pair.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/status_updates.h"
#include "base/log.h"
#include "base/text.h"
#include "base/utf8.h"
#include "os/process.h"

namespace qvn::app::pair {
namespace {

constexpr Logger kLog{"qvn::app::pair"};
constexpr std::size_t kLabelCharacters = 48;
/// Keeps a deadline that the service sets within what the clocks can count.
constexpr Millis kLongestLifetime = std::chrono::years(100);

std::string clean_label(std::string_view name, std::size_t most) {
    std::string label;
    for (std::size_t kept = 0; !name.empty() && kept < most;) {
        const utf8::Character next = utf8::first(name);
        name.remove_prefix(next.size);
        if (utf8::is_control(next.code)) continue;
        utf8::append(label, next.code);
        ++kept;
    }
    return label;
}

std::string clean_code(std::string code) {
    std::erase_if(code,
                  [](char c) { return !text::is_ascii_letter(c) && !text::is_ascii_digit(c); });
    return code;
}

enum class Wake { interval, stop };

Task<Wake> wait_select(const App& app) {
    const bool stop =
        co_await async::wait_unless(app.stopping(), app.clock.after(app.poll_interval));
    co_return stop ? Wake::stop : Wake::interval;
}

bool is_waiting(const App& app, std::string_view pair_id) {
    const auto shown = app.status().pairing;
    return shown && shown->pair_id == pair_id && shown->state == Pairing::State::waiting;
}

void finish(App& app, const api::ServiceBase& base, std::string_view pair_id,
            std::string_view token) {
    const Result<void> stored = app.tokens->save(base, token);
    pairing_finished(app, pair_id, stored);
    if (stored) {
        kLog.info("paired with {}", base.host);
    } else {
        kLog.warn("pairing with {} failed: {}", base.host, stored.error());
    }
    async::bump_tick(app.settings_tick);
}

/// How long the code lasts from the answer that brought it, when the service said what time it
/// was. This PC's clock may be far from the service's, so its `expires` is not compared with ours.
std::optional<Millis> lifetime_of(const api::PairStart& answer) {
    if (!answer.answered) return std::nullopt;
    if (answer.expires <= *answer.answered) return Millis(0);
    const std::uint64_t left =
        static_cast<std::uint64_t>(answer.expires) - static_cast<std::uint64_t>(*answer.answered);
    return Millis(std::min<std::uint64_t>(left, kLongestLifetime.count()));
}

/// A single poll that fails never ends the pairing; the service's 404 does, and so does the end of
/// the code's lifetime, counted on the monotonic clock, when it is known.
Task<> poll(std::shared_ptr<App> app, api::ServiceBase base, std::string id,
            std::optional<Instant> ends) {
    while (co_await wait_select(*app) == Wake::interval) {
        if (!is_waiting(*app, id)) co_return;
        if (app->server() != base) co_return clear_pairing(*app, id);
        if (ends && app->clock.now() > *ends) co_return pairing_expired(*app, id);

        const auto answer = co_await app->web_client.pair_poll(base, id);
        if (!answer) {
            if (answer.error().status == 404) co_return pairing_expired(*app, id);
            kLog.debug("pairing: {}", answer.error());
        } else if (answer->status == "paired" && answer->token) {
            co_return finish(*app, base, id, *answer->token);
        }
    }
}

}  // namespace

std::string device_label() {
    auto name = os::env_text("COMPUTERNAME");
    if (!name) name = os::env_text("HOSTNAME");
    const std::string cleaned(text::trim(clean_label(name.value_or(""), kLabelCharacters)));
    return cleaned.empty() ? "Desktop app" : fmt::format("Desktop app on {}", cleaned);
}

Task<api::ApiResult<Pairing>> start(std::shared_ptr<App> app) {
    const api::ServiceBase base = app->server();
    const api::PairStart answer = CO_TRY(co_await app->web_client.pair_start(base, device_label()));
    const Instant arrived = app->clock.now();
    const std::optional<Millis> lifetime = lifetime_of(answer);

    // The page shows the end in this PC's time.
    const Pairing pairing{
        .code = answer.code,
        .url = fmt::format("{}/pair?code={}", base.origin, clean_code(answer.code)),
        .pair_id = answer.pair_id,
        .expires = lifetime ? app->clock.now_ms() + lifetime->count() : answer.expires,
    };
    start_pairing(*app, pairing);
    const auto ends = lifetime.transform([&](Millis left) { return arrived + left; });
    app->runtime.spawn(poll(app, base, pairing.pair_id, ends));
    co_return pairing;
}

Result<void> unpair(App& app) {
    TRY(app.tokens->remove(app.server()));
    mark_unpaired(app);
    async::bump_tick(app.settings_tick);
    return {};
}

}  // namespace qvn::app::pair
