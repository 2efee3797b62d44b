// Anchor of the measurement library until its first class lands.
namespace kelvarion {
void measurementModuleAnchor() {}
} // namespace kelvarion
