#pragma once

#include <memory>
#include <string>
#include <variant>

#include "api/records/live.h"
#include "app/app.h"
#include "async/channel.h"

namespace qvn::app::live {

struct Connected {};
/// An established connection ended, and will be made again.
struct Disconnected {};
/// The service will not have the device token. Nothing follows.
struct Refused {};
using Hello = api::LiveMessage::Hello;
using Ah = api::LiveMessage::Ah;
using Roles = api::LiveMessage::Roles;

using LiveEvent = std::variant<Connected, Disconnected, Hello, Ah, Roles, Refused>;

struct Subscription {
    api::ServiceBase base;
    std::string token;
    std::string market;
    async::Channel<LiveEvent>::Sender events;
    async::WatchReceiver<bool> stop;
};

/// Holds a websocket for one market and passes on what it says, connecting again whenever it
/// drops, until it is stopped or refused. While the events are not taken, nothing more is read.
Task<> run(std::shared_ptr<App> app, Subscription subscription);

}  // namespace qvn::app::live
