// Anchor of the capture library until its first class lands.
namespace kelvarion {
void captureModuleAnchor() {}
} // namespace kelvarion
