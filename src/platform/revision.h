#pragma once

namespace kelvarion {

// Both deliverables are built from this code; the earlier revision differs in a few camera-control
// behaviours. The value is set once by main() before anything reads it.
enum class Revision { Current, Earlier };

Revision revision();
void setRevision(Revision value);
inline bool isEarlierRevision() {
    return revision() == Revision::Earlier;
}

// Sets the revision for the lifetime of the object; for tests that run both revisions.
class ScopedRevision {
public:
    explicit ScopedRevision(Revision value)
        : saved_(revision()) {
        setRevision(value);
    }
    ~ScopedRevision() { setRevision(saved_); }
    ScopedRevision(const ScopedRevision&) = delete;
    ScopedRevision& operator=(const ScopedRevision&) = delete;

private:
    Revision saved_;
};

} // namespace kelvarion
