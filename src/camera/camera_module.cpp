// Anchor of the camera library until its first class lands.
namespace kelvarion {
void cameraModuleAnchor() {}
} // namespace kelvarion
