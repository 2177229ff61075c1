#include <algorithm>
#include <exception>
#include <span>

#include "base/deployment.h"
#include "base/fs.h"
#include "base/log.h"
#include "base/panic.h"
#include "config/config.h"
#include "desktop.h"
#include "lifecycle.h"
#include "net/tls.h"
#include "os/game_process.h"
#include "os/heap.h"
#include "os/process.h"
#include "os/thread.h"
#include "pages.h"

namespace quillvane {
namespace {

using namespace qvn;

constexpr std::string_view kAutostartArgument = "--autostart";
constexpr int kFatalExitCode = 101;
constexpr std::size_t kManifestStackBytes = 8_MiB;

logging::Sink log_sink(const Path& folder) {
    if (fs::create_folders(folder)) {
        if (auto file = logging::file_sink(folder / "desktop.log")) return std::move(*file);
    }
    const bool colour = os::env_path("NO_COLOR").value_or(Path()).empty();
    return logging::standard_output_sink(colour);
}

void open_log(const Path& folder) {
    const auto filter = os::env_text("QUILLVANE_LOG").and_then(logging::Filter::parse);
    logging::install(filter.value_or(logging::Filter()), log_sink(folder));
}

/// For a failure that no task or thread has contained.
[[noreturn]] void on_terminate() {
    const auto failure = std::current_exception();
    log_failure(failure ? failure : std::make_exception_ptr(std::runtime_error("terminated")));
    os::exit_now(kFatalExitCode);
}

/// The value of a step without which the program cannot run.
template <class T>
T or_fatal(Result<T> step, std::string_view what,
           std::source_location where = std::source_location::current()) {
    if (!step) panic(fmt::format("{}: {}", what, step.error()), where);
    return std::move(step).value();
}

manifest::AppManifest build_manifest() {
    Result<manifest::AppManifest> built;
    const auto build = [&built] {
        built =
            contain_failure([] { return manifest::context(manifest::FrontendAssets::embedded()); });
    };
    or_fatal(os::run_on_new_thread("qvn-manifest", kManifestStackBytes, build),
             "unable to create thread with 8MiB stack");
    if (!built) {
        std::fputs("the generated manifest failed during creation\n", stderr);
        os::exit_now(kFatalExitCode);
    }
    return std::move(*built);
}

Result<app::runtime::Core> start_core(async::Runtime& runtime) {
    return app::runtime::start(runtime,
                               {.version = std::string(deployment::kVersion), .capture = true});
}

/// Never returns, and so destroys nothing: a task that ignored the shutdown, or the capture thread,
/// may still be running at the exit. A failure ends the process from where it is thrown.
[[noreturn]] void run(std::span<char* const> arguments) noexcept {
    os::configure_heap();
    // A refusal comes up again, and is reported, where a client is made.
    std::ignore = net::install_tls_provider();

    const Path dir = config_dir();
    const shell::Settings settings{.identifier = std::string(deployment::kIdentifier),
                                   .name = std::string(manifest::kProductName),
                                   .login_argument = std::string(kAutostartArgument),
                                   .folder = dir};
    // Before the log is opened, which would empty that of the running instance.
    if (!shell::claim_instance(settings)) os::exit_now(0);
    open_log(dir);
    std::set_terminate(on_terminate);

    const bool started_by_autostart =
        std::ranges::find(arguments, kAutostartArgument) != arguments.end();
    const manifest::AppManifest manifest = build_manifest();

    constexpr auto kBuildFailed = "error while building the quillvane desktop app";
    const auto shell = or_fatal(shell::build(settings), kBuildFailed);
    async::Runtime runtime;
    const auto updater = or_fatal(updater::build(manifest), kBuildFailed);
    Desktop desktop{.manifest = manifest,
                    .shell = *shell,
                    .updater = *updater,
                    .runtime = runtime,
                    .clock = async::system_clock(),
                    .game_running = os::game_running,
                    .dir = dir,
                    .core = CoreSlot([&runtime] { return start_core(runtime); })};

    or_fatal(setup(desktop, started_by_autostart), "Failed to setup app");
    os::exit_now(shell->run({
        .on_second_instance = [&desktop] { pages::show_main(desktop); },
        .on_quit = [&desktop] { desktop.runtime.spawn(quit(desktop)); },
    }));
}

}  // namespace
}  // namespace quillvane

int main(int count, char** arguments) {
    quillvane::run({arguments, static_cast<std::size_t>(count)});
}
