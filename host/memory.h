// How the host program's process keeps memory.
#pragma once

namespace host {

// Freed memory stays with the process for the next allocations instead of
// going back to the system at once: texts of tens of kilobytes (tracking
// XML, audit snapshots) are made and dropped for every payout, and memory
// taken anew is zeroed page by page on first touch. Called once at start.
void keep_freed_memory();

}  // namespace host
