#pragma once

/// The program idles for hours between bursts that need tens of megabytes, and an allocator left
/// to itself keeps all of that for the next burst.
namespace qvn::os {

/// From now on a large block goes back to the system when it is freed. Call it before any thread
/// starts.
void configure_heap();

/// Gives back the pages that small blocks have left empty. It takes a millisecond or so.
void trim_heap();

}  // namespace qvn::os
