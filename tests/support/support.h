#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/guarded.h"
#include "base/result.h"

namespace qvn {

inline void PrintTo(const Error& error, std::ostream* out) {
    *out << error.message;
}

namespace test {

/// The value of a result that has to be a success; a failure ends the test with its text.
template <class T, class E>
T must(Result<T, E> result) {
    if (!result) throw std::runtime_error(fmt::format("unexpected failure: {}", result.error()));
    return std::move(result).value();
}

/// The text of a result's error, for comparing; a text that no error has when it is a success.
template <class T, class E>
std::string error_of(const Result<T, E>& result) {
    return result ? "(no error)" : fmt::format("{}", result.error());
}

/// Waits for another thread to make `condition` true: `ASSERT_TRUE(eventually(...))`. The limit is
/// generous, since it only bounds a test that has already failed.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

/// A fresh folder that goes with this object. Its name is not ASCII, as many players' are not.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();

    const Path& path() const { return path_; }
    Path operator/(std::string_view relative) const;

    /// Writes a file, with the folders above it, and returns its path.
    Path write(std::string_view relative, std::string_view content) const;
    std::string read(std::string_view relative) const;

private:
    Path path_;
};

/// Collects everything that is logged, at every level, while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    std::string text() const { return text_.copy(); }
    bool contains(std::string_view part) const { return text().contains(part); }

private:
    Guarded<std::string> text_;
};

/// Sets or unsets an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ScopedEnv(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    const char* name_;
    std::optional<std::string> previous_;
};

/// The platform's side of `ScopedEnv`.
void set_env(const char* name, const std::optional<std::string>& value);

/// Makes a symbolic link to a file or a folder, or ends the test.
void make_link(const Path& target, const Path& link);

}  // namespace test
}  // namespace qvn
