#pragma once

#include <QString>

#include <memory>

class QSoundEffect;

namespace kelvarion {

// The shutter sound played when a snapshot is requested. Thread: main.
class ShutterSound {
public:
    virtual ~ShutterSound() = default;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
};

// The bundled sound "shutter22" through the platform's audio output. Without an audio device the
// sound stays silent; nothing else depends on it.
class BundleShutterSound final : public ShutterSound {
public:
    // resource: a WAV file, by default the bundled ":/sounds/shutter22.wav".
    explicit BundleShutterSound(
        const QString& resource = QStringLiteral("qrc:/sounds/shutter22.wav"));
    ~BundleShutterSound() override;

    bool isPlaying() const override;
    void play() override;
    // The sound is loaded, or could not be (no audio device, missing file).
    bool loadSettled() const;

private:
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace kelvarion
