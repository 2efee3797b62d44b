// Anchor of the library library until its first class lands.
namespace kelvarion {
void libraryModuleAnchor() {}
} // namespace kelvarion
