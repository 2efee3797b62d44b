/*
 * Keeps the process-wide revision in one atomic; relaxed access prevents torn reads but orders no
 * other memory.
 */
#include "platform/revision.h"

#include <atomic>

namespace kelvarion {

namespace {
std::atomic<Revision> g_revision{Revision::Current};
}

Revision revision() {
    return g_revision.load(std::memory_order_relaxed);
}
void setRevision(Revision value) {
    g_revision.store(value, std::memory_order_relaxed);
}

} // namespace kelvarion
