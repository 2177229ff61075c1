#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace qvn::test {

/// A program that runs beside the test and talks in lines, through its standard input and output.
/// It is ended with this object, or with the thread that started it.
class Child {
public:
    explicit Child(std::vector<std::string> argv);
    Child(const Child&) = delete;
    ~Child();

    pid_t id() const { return id_; }

    void write_line(std::string_view line);

    /// Waits for the next line. A program that is missing or has ended ends the test.
    std::string read_line();

private:
    std::string name_;
    pid_t id_;
    std::FILE* link_;
};

}  // namespace qvn::test
