// Anchor of the application library until its first class lands.
namespace kelvarion {
void appModuleAnchor() {}
} // namespace kelvarion
