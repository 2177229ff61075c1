#pragma once

#include <string_view>

/// The values of cmake/Deployment.cmake. They are defined in one generated file, so that a build
/// for another deployment compiles only that file anew.
namespace qvn::deployment {

extern constinit const std::string_view kVersion;
extern constinit const std::string_view kIdentifier;
extern constinit const std::string_view kServiceOrigin;
extern constinit const std::string_view kUpdatePublicKey;

}  // namespace qvn::deployment
