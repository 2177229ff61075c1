/*
 * Sets a variable, replacing any earlier value, or unsets it for nullopt.
 */
#include <cstdlib>

#include "support/support.h"

void qvn::test::set_env(const char* name, const std::optional<std::string>& value) {
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}
