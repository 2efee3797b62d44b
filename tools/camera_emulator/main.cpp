// camera_emulator: one supported camera as a USB/IP server on a loopback port, for the
// hardware rig (see tests/hw/rig.sh). Attach it with
//   usbip attach -r 127.0.0.1 -b 1-1
#include "button_file_responder.h"
#include "camera_model.h"
#include "camera_profile.h"
#include "emulated_camera.h"
#include "faulty_responder.h"
#include "recording_responder.h"
#include "request_transcript.h"
#include "silent_responder.h"
#include "synthetic_frame_source.h"
#include "usbip_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace kelvarion;

namespace {

// Set only while serve() can run, so that the signal handler, which takes no context argument, can
// reach the server.
emu::UsbipServer* runningServer = nullptr;

void onSignal(int) {
    if (runningServer != nullptr) {
        runningServer->stop();
    }
}

// The stream is a parameter because requested help goes to stdout, while help after an unknown
// option goes to stderr.
void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: camera_emulator [options]\n"
                 "  --transfer bulk|iso     video endpoint kind (default bulk)\n"
                 "  --address A             loopback address to listen on (default 127.0.0.1)\n"
                 "  --port N                TCP port (default 3240)\n"
                 "  --product-id HEX        USB product ID (default 0x09e0)\n"
                 "  --product-name TEXT     USB product name\n"
                 "  --transcript FILE       append every answered camera-control request\n"
                 "  --fault reply-byte      answer extension-unit reads with a wrong last byte\n"
                 "  --stop-answering-after N\n"
                 "                          answer N camera-control requests, then none until\n"
                 "                          the camera is plugged in again\n"
                 "  --button-file FILE      the capture button is held down while FILE exists\n"
                 "  --verbose               log every control request and unlink\n");
}

// Takes the number with or without 0x, so "9e0" and "0x09e0" both give 0x09e0. Empty text,
// trailing characters ("9e0z") and values above 0xffff are refused, and then *out is left as it
// was.
bool parseHex16(const char* text, std::uint16_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 16);
    if (end == text || *end != '\0' || v > 0xffff) {
        return false;
    }
    *out = static_cast<std::uint16_t>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    emu::TransferKind transfer = emu::TransferKind::Bulk;
    std::string address = "127.0.0.1";
    long port = 3240;
    std::uint16_t productId = 0;
    // A separate flag rather than a special value, so that 0 can be given as a product ID too.
    bool haveProductId = false;
    std::string productName;
    std::string transcriptPath;
    std::string buttonPath;
    bool fault = false;
    // Negative means the option is off; 0 is a valid count and means silence from the first
    // request on.
    long answerBeforeSilence = -1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Returns the word after the option and moves i onto it, so the loop's own increment then
        // skips it. It must be called once per option: a second call would swallow the next word.
        // With no word left it ends the program with status 2, so callers need no null check.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "camera_emulator: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--transfer") {
            const std::string v = value();
            if (v == "bulk") {
                transfer = emu::TransferKind::Bulk;
            } else if (v == "iso") {
                transfer = emu::TransferKind::Isochronous;
            } else {
                std::fprintf(stderr, "camera_emulator: --transfer is bulk or iso, not %s\n",
                             v.c_str());
                return 2;
            }
        } else if (arg == "--address") {
            address = value();
        } else if (arg == "--port") {
            port = std::strtol(value(), nullptr, 10);
            // strtol gives 0 for text that does not start with a number, and the range check
            // refuses that along with real zeros. The range also makes the later cast to 16 bits
            // lossless.
            if (port <= 0 || port > 65535) {
                std::fprintf(stderr, "camera_emulator: bad --port\n");
                return 2;
            }
        } else if (arg == "--product-id") {
            if (!parseHex16(value(), &productId)) {
                std::fprintf(stderr, "camera_emulator: --product-id takes a 16-bit hex number\n");
                return 2;
            }
            haveProductId = true;
        } else if (arg == "--product-name") {
            productName = value();
        } else if (arg == "--transcript") {
            transcriptPath = value();
        } else if (arg == "--button-file") {
            buttonPath = value();
        } else if (arg == "--fault") {
            const std::string v = value();
            if (v != "reply-byte") {
                std::fprintf(stderr, "camera_emulator: the only fault is reply-byte\n");
                return 2;
            }
            fault = true;
        } else if (arg == "--stop-answering-after") {
            char* end = nullptr;
            const char* text = value();
            answerBeforeSilence = std::strtol(text, &end, 10);
            // The end pointer tells a real 0 from text without a number, and refuses a count with
            // trailing characters such as "5x".
            if (end == text || *end != '\0' || answerBeforeSilence < 0) {
                std::fprintf(stderr, "camera_emulator: --stop-answering-after takes a count\n");
                return 2;
            }
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "camera_emulator: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    // The profile is made after the loop because it depends on the transfer kind; the product
    // options then replace its defaults whatever their order on the command line.
    emu::CameraProfile profile = emu::defaultCameraProfile(transfer);
    if (haveProductId) {
        profile.productId = productId;
    }
    if (!productName.empty()) {
        profile.productName = productName;
    }

    // Opened once and owned here, so one file collects the requests of every plug-in; the
    // recording responders hold only a reference to it.
    std::unique_ptr<emu::RequestTranscript> transcript;
    if (!transcriptPath.empty()) {
        transcript = std::make_unique<emu::RequestTranscript>(transcriptPath);
        if (!transcript->isOpen()) {
            std::fprintf(stderr, "camera_emulator: cannot write %s\n", transcriptPath.c_str());
            return 2;
        }
    }
    // Read after the override, so that the camera model and the USB descriptors agree on the
    // product ID.
    const std::uint16_t pid = profile.productId;
    // Runs at each plug-in and builds the chain from the inside out, each wrapper owning the one
    // before. It captures main's locals by reference, which works because they outlive the camera
    // and the server.
    auto makeResponder = [&]() -> std::unique_ptr<sim::ControlResponder> {
        std::unique_ptr<sim::SimulatedCamera> camera = emu::makeCameraModel(pid);
        std::unique_ptr<sim::ControlResponder> model;
        if (buttonPath.empty()) {
            model = std::move(camera);
        } else {
            // The button wrapper goes on first, while the camera still has its own type and not
            // just the general responder interface.
            model = std::make_unique<emu::ButtonFileResponder>(std::move(camera), buttonPath);
        }
        if (fault) {
            model = std::make_unique<emu::FaultyResponder>(std::move(model));
        }
        // Each plug-in gets the full count again. With 3, three requests reach the model, and the
        // fourth and later ones time out.
        if (answerBeforeSilence >= 0) {
            model = std::make_unique<emu::SilentResponder>(std::move(model), answerBeforeSilence);
        }
        // Recording is outermost, so the transcript shows what leaves the whole chain: with the
        // fault on, it holds the altered last byte and not the model's own.
        if (transcript) {
            model = std::make_unique<emu::RecordingResponder>(std::move(model), *transcript);
        }
        return model;
    };

    // Each object here uses the one before it, and destruction runs in reverse: the server goes
    // first, then the camera, then the frame source.
    emu::SyntheticFrameSource frames;
    emu::EmulatedCamera camera(profile, makeResponder, frames, verbose);
    emu::UsbipServer server(camera, address, static_cast<std::uint16_t>(port), verbose);
    std::string error;
    // Failure to listen returns 1, while bad options and an unwritable transcript return 2, so a
    // script can tell them apart.
    if (!server.listen(&error)) {
        std::fprintf(stderr, "camera_emulator: %s\n", error.c_str());
        return 1;
    }
    // The pointer is set before the handlers are installed, so a signal that reaches them finds
    // the server.
    runningServer = &server;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::fprintf(
        stderr, "emulator: %04x:%04x \"%s\", %s video, listening on %s:%ld as bus ID 1-1%s\n",
        profile.vendorId, profile.productId, profile.productName.c_str(),
        transfer == emu::TransferKind::Bulk ? "bulk" : "isochronous", address.c_str(), port,
        fault                      ? " (deliberate fault: wrong reply byte)"
        : answerBeforeSilence >= 0 ? " (stops answering camera-control requests)"
                                   : "");
    // Holds the main thread until the server stops. Clearing the pointer afterwards turns a late
    // signal into a no-op.
    server.serve();
    runningServer = nullptr;
    const auto stats = camera.streamStats();
    // Average milliseconds per frame: 1500000 microseconds over 300 frames give 5.0. Without
    // frames it is 0.0, which avoids dividing by zero.
    const auto perFrameMs = [&](std::chrono::microseconds total) {
        return stats.framesSent == 0 ? 0.0
                                     : static_cast<double>(total.count()) / 1000.0 /
                                           static_cast<double>(stats.framesSent);
    };
    std::fprintf(stderr,
                 "emulator: stopped after %llu plug-ins, %llu commits, %llu frames "
                 "(per frame: %.1f ms making, %.1f ms sending)\n",
                 static_cast<unsigned long long>(server.imports()),
                 static_cast<unsigned long long>(stats.commits),
                 static_cast<unsigned long long>(stats.framesSent), perFrameMs(stats.making),
                 perFrameMs(stats.sending));
    return 0;
}
