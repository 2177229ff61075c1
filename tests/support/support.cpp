#include "support/support.h"

#include <algorithm>
#include <thread>

#include "base/log.h"
#include "os/process.h"

namespace qvn::test {

bool eventually(const std::function<bool()>& condition) {
    const Instant give_up = Instant::clock::now() + 60s;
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

DiskSteps::DiskSteps(Path base) : base_(std::move(base)) {
    fs::watch_disk(this);
}

DiskSteps::~DiskSteps() {
    fs::watch_disk(nullptr);
}

void DiskSteps::flushed(const Path& file) {
    steps_.lock()->push_back("flush " + relative(file));
}

void DiskSteps::renamed(const Path& from, const Path& to) {
    steps_.lock()->push_back(fmt::format("rename {} {}", relative(from), relative(to)));
}

void DiskSteps::flushed_folder(const Path& folder) {
    steps_.lock()->push_back("flush folder " + relative(folder));
}

std::string DiskSteps::relative(const Path& path) const {
    std::string text = path_text(path.lexically_relative(base_));
    std::ranges::replace(text, '\\', '/');
    return text;
}

LogCapture::LogCapture() {
    logging::install(*logging::Filter::parse("trace"),
                     {[this](std::string_view entry) { *text_.lock() += entry; }});
}

LogCapture::~LogCapture() {
    logging::install({}, {});
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value)
    : name_(name), previous_(os::env_text(name)) {
    set_env(name, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name_, previous_);
}

}  // namespace qvn::test
