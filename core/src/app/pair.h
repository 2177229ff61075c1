#pragma once

#include <memory>
#include <string>

#include "app/app.h"

/// Ties this device to an account without a password: the user confirms a code in their browser,
/// and the service then hands over a device token.
namespace qvn::app::pair {

/// Asks the service for a code, shows it in place of any earlier pairing, and leaves a task
/// polling until it is confirmed, expired, cancelled or replaced. A failure changes nothing.
Task<api::ApiResult<Pairing>> start(std::shared_ptr<App> app);

/// Forgets the device token. The service is not told, and a pairing under way goes on.
Result<void> unpair(App& app);

/// How the account's page will list this device.
std::string device_label();

}  // namespace qvn::app::pair
