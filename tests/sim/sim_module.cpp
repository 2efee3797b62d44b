// Anchor of the simulated-camera library until its first class lands.
namespace kelvarion::sim {
void simModuleAnchor() {}
} // namespace kelvarion::sim
