#pragma once

#include <memory>

#include "app/app.h"

namespace qvn::app::uploader {

/// Hands what the screen reader decodes to the upload queue, each record once, until the core
/// stops. With uploading switched off, books are still counted but nothing is queued.
Task<> queue_captures(std::shared_ptr<App> app);

}  // namespace qvn::app::uploader
