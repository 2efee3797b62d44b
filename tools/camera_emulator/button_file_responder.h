#pragma once

#include "sim/simulated_camera.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace kelvarion::emu {

// The emulated camera's capture button, pressed from outside the emulator: the button is held
// down while the file exists. The file is looked at before every request, so a test presses by
// creating it and releases by removing it. Thread: the model's.
class ButtonFileResponder final : public sim::ControlResponder {
public:
    ButtonFileResponder(std::unique_ptr<sim::SimulatedCamera> camera, std::string path)
        : camera_(std::move(camera))
        , path_(std::move(path)) {}

    int handle(const ControlRequest& request, std::span<std::uint8_t> data) override {
        struct stat info {};
        const bool pressed = ::stat(path_.c_str(), &info) == 0;
        if (pressed != camera_->buttonPressed())
            camera_->setButtonPressed(pressed);
        return camera_->handle(request, data);
    }

private:
    std::unique_ptr<sim::SimulatedCamera> camera_;
    std::string path_;
};

} // namespace kelvarion::emu
