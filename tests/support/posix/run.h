#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvn::test {

/// Runs a program from the search path with `input` as its standard input, and returns its
/// standard output. Both may be binary and of any size. A program that is missing, or does not
/// exit with 0, ends the test with what it wrote to standard error.
std::string run(std::vector<std::string> argv, std::string_view input = {});

}  // namespace qvn::test
