// In-memory application domain: see MemoryDomain.h.
#include "platform/defaults/headless/MemoryDomain.h"

namespace defaults {

void MemoryDomain::save(const Entries& entries) {
    if (saveFailure_) throw DefaultsError(*saveFailure_);
    saved_ = entries;
    ++saveCount_;
}

}  // namespace defaults
