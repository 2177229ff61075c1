#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvn::os {

struct ProcessEntry {
    std::uint32_t id;
    std::string name;  ///< The executable's file name, without its folder.
};

/// The running processes, in no particular order. A walk that breaks off gives those read so far.
std::vector<ProcessEntry> list_processes();

}  // namespace qvn::os
