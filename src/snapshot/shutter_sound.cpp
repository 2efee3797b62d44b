#include "snapshot/shutter_sound.h"

#include <QSoundEffect>
#include <QUrl>

namespace kelvarion {

BundleShutterSound::BundleShutterSound(const QString& resource)
    : effect_(std::make_unique<QSoundEffect>()) {
    effect_->setSource(QUrl(resource));
}

BundleShutterSound::~BundleShutterSound() = default;

bool BundleShutterSound::isPlaying() const {
    return effect_->isPlaying();
}

bool BundleShutterSound::loadSettled() const {
    const QSoundEffect::Status status = effect_->status();
    return status == QSoundEffect::Ready || status == QSoundEffect::Error;
}

void BundleShutterSound::play() {
    // A sound that failed to load (no audio device, missing file) is skipped.
    if (effect_->status() == QSoundEffect::Error)
        return;
    effect_->play();
}

} // namespace kelvarion
