#include "desktop/program/fixture.h"

#include "support/service.h"

namespace quillvane::test {

Result<app::runtime::Core> IdleCores::start(const Desktop& desktop) {
    if (refusal) return fail("{}", *refusal);
    const app::Setup setup{
        .runtime = desktop.runtime,
        .clock = desktop.clock,
        .config_dir = desktop.dir,
        .port = port,
        .tokens = std::make_shared<MemoryTokenStore>(),
        .capture = screen_.lock()->emplace().subscribe(),
    };
    app::runtime::Core core{
        .app = std::make_shared<app::App>(setup, Config{}, must(api::client::http_client()))};
    if (has_token) must(setup.tokens->save(core.app->server(), "token"));
    if (has_stuck_task) core.tasks.emplace_back(never_.subscribe());
    core.tasks.push_back(desktop.runtime.spawn(hold_screen_until(core.app->stopping())));
    return core;
}

void IdleCores::show_strip(capture::StripState strip) const {
    screen_.lock()->value().send({.strip = strip});
}

Task<> IdleCores::hold_screen_until(async::Event stop) {
    co_await async::wait(std::move(stop));
    screen_.lock()->reset();
}

DesktopTest::DesktopTest(std::unique_ptr<shell::Shell> shell)
    : owned_shell(std::move(shell)),
      desktop{.manifest = manifest,
              .shell = *owned_shell,
              .updater = updater,
              .runtime = runtime,
              .clock = clock,
              .game_running = [this] { return ++game_questions, game_is_running; },
              .dir = folder.path(),
              .core = CoreSlot([this] { return cores.start(desktop); })} {}

bool DesktopTest::sleeps_for(Duration pause) const {
    return eventually([&] { return std::ranges::count(clock.sleeps(), pause) > 0; });
}

bool Program::runs_until(const std::function<bool()>& condition) {
    return eventually([&] {
        shell.run_posted();
        return condition();
    });
}

Texts Program::menu() const {
    Texts entries;
    for (const auto& entry : shell.menu) {
        const auto* const item = std::get_if<shell::MenuItem>(&entry);
        entries.push_back(!item            ? "-"
                          : !item->enabled ? "(" + item->label + ")"
                          : item->ticked   ? "[" + item->label + "]"
                                           : item->label);
    }
    return entries;
}

void Program::choose(std::string_view label) {
    for (const auto& entry : shell.menu) {
        const auto* const item = std::get_if<shell::MenuItem>(&entry);
        if (!item || !item->enabled || item->label != label) continue;
        shell.pick(item->id);
        return shell.run_posted();
    }
    ADD_FAILURE() << "the menu offers no " << label;
}

}  // namespace quillvane::test
