// A replacement of the global operator new that can be made to fail. Linked
// only into the program of the allocation-failure tests.
#pragma once

namespace mosaicshrink {

// While set, every allocation throws std::bad_alloc.
void failEveryAllocation(bool fail);

}  // namespace mosaicshrink
