/*
 * Shared test helpers, mostly objects that change something outside themselves when made and undo
 * it when destroyed: a folder on disk, the installed log sink, an environment variable. File
 * helpers throw through must.
 */
#include "support/support.h"

#include <thread>

#include "base/log.h"
#include "os/process.h"

namespace qvn::test {

bool eventually(const std::function<bool()>& condition) {
    const Instant give_up = Instant::clock::now() + 60s;
    // The condition is tried before the clock is looked at, so it runs at least once, then about
    // every millisecond for up to 60 seconds.
    while (!condition()) {
        if (Instant::clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TempFolder::TempFolder() : path_(must(fs::create_private_folder("qvn-tëst-日本-"))) {}

TempFolder::~TempFolder() {
    fs::remove_tree(path_);
}

Path TempFolder::operator/(std::string_view relative) const {
    return path_ / path_from_text(relative).make_preferred();
}

Path TempFolder::write(std::string_view relative, std::string_view content) const {
    Path file = *this / relative;
    must(fs::create_folders(file.parent_path()));
    must(fs::write_file(file, content));
    return file;
}

std::string TempFolder::read(std::string_view relative) const {
    return must(fs::read_file(*this / relative));
}

LogCapture::LogCapture() {
    // The sink holds this object's address, so the destructor has to replace it before text_ goes.
    logging::install(*logging::Filter::parse("trace"),
                     {[this](std::string_view entry) { *text_.lock() += entry; }});
}

LogCapture::~LogCapture() {
    logging::install({}, {});
}

// The old value is read before set_env overwrites it; nullopt records that there was none. Only
// the pointer to the name is kept, so the name must outlive this object.
ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value)
    : name_(name), previous_(os::env_text(name)) {
    set_env(name, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name_, previous_);
}

}  // namespace qvn::test
