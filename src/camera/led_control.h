#pragma once

#include "platform/pauser.h"
#include "platform/usb/control_channel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace kelvarion {

class CameraConnection;
class UsbBus;

// The camera being shown: owns its device interface (the control channel that every camera
// request goes through, lent to the microcontroller object and the exposure window) and sends
// the GPIO and extension-unit requests of the LED schemes. One instance per camera being shown.
//
// Request primitives send exactly one request each and return its usbstatus code; a buffer's
// size is the request's wLength. Without a device interface nothing is sent and the status is
// usbstatus::kNotOpen.
//
// A camera that lets a request time out has stopped answering: each further request would block
// the main thread for the whole time-out. From then on the lent interface refuses every request
// at once (usbstatus::kNotAnswering) and reports itself closed, so every borrower's sequence
// ends; the log and the not-answering handler are told once. Only a new set-up of the camera (a
// new LEDControl) talks to it again. Thread: main.
class LEDControl {
public:
    // bus: where openDeviceInterfaceForVID looks for the camera; pauser: the pauses between
    // requests of the LED schemes.
    explicit LEDControl(UsbBus* bus, Pauser& pauser = defaultPauser());
    ~LEDControl();
    LEDControl(const LEDControl&) = delete;
    LEDControl& operator=(const LEDControl&) = delete;

    // Results of openDeviceInterfaceForVID besides 0 (success) and the usbstatus code of an open
    // that failed.
    static constexpr int kNoBus = -1;
    static constexpr int kNoInterfaceKept = -3;

    // Keeps the interface of the camera with this vendor and product ID at usbLocationID, or of
    // the first such camera in registry order when usbLocationID is 0. An interface kept before
    // is closed first.
    int openDeviceInterfaceForVID(int vendorID, int productID, std::uint32_t usbLocationID);
    // The kept interface; nullptr before a successful open and after closeDeviceInterface.
    // Borrowers hold it without owning the camera: once closed it sends nothing.
    DeviceInterface getDeviceInterface() const { return deviceInterface_; }
    int productID() const { return orvaKestProductID_; }
    int vendorID() const { return orvaKestVendorID_; }
    std::uint32_t usbLocationID() const { return orvaKestUSBLocationID_; }
    // Closes the kept interface so that no borrower can reach the camera through it any more.
    // Returns 0; with no interface kept it does nothing.
    int closeDeviceInterface();

    // False once a request to the camera timed out (see above).
    bool cameraAnswering() const;
    // Called once, on the main thread, when the camera stops answering.
    void setNotAnsweringHandler(std::function<void()> handler);

    // YES while the camera button was last seen released (a button held at start counts as a
    // press).
    bool snapkeyBitCleared() const { return snapkeyBitCleared_; }

    // --- Request primitives (led_control_requests.cpp) ---
    // GPIO register write and read (vendor requests, wValue = register address).
    static int writeLEDControl(const DeviceInterface& device, std::uint16_t address,
                               std::span<std::uint8_t> dataBuffer);
    static int readLEDControl(const DeviceInterface& device, std::uint16_t address,
                              std::span<std::uint8_t> dataBuffer);
    // Extension unit 2, selector 1: SET_CUR, GET_CUR and GET_LEN.
    static int writeGPIO_0207_020A_Control(const DeviceInterface& device,
                                           std::span<std::uint8_t> dataBuffer);
    static int readGPIO_0207_020A_Control(const DeviceInterface& device,
                                          std::span<std::uint8_t> dataBuffer);
    static int readGPIO_0207_020A_Status(const DeviceInterface& device,
                                         std::span<std::uint8_t> dataBuffer);
    // Extension unit 4 with the given wValue: SET_CUR, GET_CUR and GET_LEN.
    static int writeGPIO_NoteEFH_Control(const DeviceInterface& device, std::uint16_t value,
                                         std::span<std::uint8_t> dataBuffer);
    static int readGPIO_NoteEFH_Control(const DeviceInterface& device, std::uint16_t value,
                                        std::span<std::uint8_t> dataBuffer);
    static int readGPIO_NoteEFH_Status(const DeviceInterface& device, std::uint16_t value,
                                       std::span<std::uint8_t> dataBuffer);
    // Extension unit 4, selector 2: SET_CUR, and a class GET with the given bRequest.
    static int set_Cur_GPIO_NoteG(const DeviceInterface& device,
                                  std::span<std::uint8_t> dataBuffer);
    static int get_Cur_GPIO_NoteG(const DeviceInterface& device, std::uint8_t bRequest,
                                  std::span<std::uint8_t> dataBuffer);
    // SET_CUR and class GET with any wValue and wIndex. The NoteK, NoteL, NoteM and NoteN pairs
    // send the same requests; each GPIO scheme uses its own pair.
    static int set_Cur_GPIO_NoteJ(const DeviceInterface& device, std::uint16_t value,
                                  std::uint16_t index, std::span<std::uint8_t> dataBuffer);
    static int get_Cur_GPIO_NoteJ(const DeviceInterface& device, std::uint8_t bRequest,
                                  std::uint16_t value, std::uint16_t index,
                                  std::span<std::uint8_t> dataBuffer);
    static int set_Cur_GPIO_NoteK(const DeviceInterface& device, std::uint16_t value,
                                  std::uint16_t index, std::span<std::uint8_t> dataBuffer);
    static int get_Cur_GPIO_NoteK(const DeviceInterface& device, std::uint8_t bRequest,
                                  std::uint16_t value, std::uint16_t index,
                                  std::span<std::uint8_t> dataBuffer);
    static int set_Cur_GPIO_NoteL(const DeviceInterface& device, std::uint16_t value,
                                  std::uint16_t index, std::span<std::uint8_t> dataBuffer);
    static int get_Cur_GPIO_NoteL(const DeviceInterface& device, std::uint8_t bRequest,
                                  std::uint16_t value, std::uint16_t index,
                                  std::span<std::uint8_t> dataBuffer);
    static int set_Cur_GPIO_NoteM(const DeviceInterface& device, std::uint16_t value,
                                  std::uint16_t index, std::span<std::uint8_t> dataBuffer);
    static int get_Cur_GPIO_NoteM(const DeviceInterface& device, std::uint8_t bRequest,
                                  std::uint16_t value, std::uint16_t index,
                                  std::span<std::uint8_t> dataBuffer);
    static int set_Cur_GPIO_NoteN(const DeviceInterface& device, std::uint16_t value,
                                  std::uint16_t index, std::span<std::uint8_t> dataBuffer);
    static int get_Cur_GPIO_NoteN(const DeviceInterface& device, std::uint8_t bRequest,
                                  std::uint16_t value, std::uint16_t index,
                                  std::span<std::uint8_t> dataBuffer);

    // --- Composites ---
    // Writes one microcontroller register (I2C target 0x62) as a 7-byte message to unit 4,
    // selector 0x15. The length is not used: the message is always 7 bytes.
    static void drelk_pic_write_msg_NoteN(const DeviceInterface& device, int length,
                                          std::uint8_t addr, std::uint8_t data);
    // The DSP page sequences of the unit-2 indirect registers, on the kept interface. Every
    // write is followed by its GET_LEN, also when the write failed.
    void setDSP_ToUSB_Page();
    void clearDSP_ToUSB_Page();
    // Reads the latched camera button of the NoteJ cameras and clears the latch after a press.
    bool snapKeyPressedNoteJ();
    // The same reading with its outcome: nothing when the latch could not be read.
    std::optional<bool> readSnapKeyLatchNoteJ();

    // Unit-2 indirect registers on the kept interface: select a register by its two-byte
    // address, read its value (byte 0 of a two-byte GET_CUR into *value, left as preset when the
    // read fails), or store a value in the selected register. Callers send setDSP_ToUSB_Page
    // before each access.
    int selectIndirectRegister(std::uint16_t reg);
    int readIndirectRegisterValue(std::uint8_t* value);
    int writeIndirectRegisterValue(std::uint8_t value);

    // --- LED-state setters and camera-button reading (led_control_led_states.cpp) ---
    void setUVC_LEDState(bool state, std::int8_t gpio2);
    void setUVC_GPIO1006Bit1_4_LEDState(bool first, bool bit4);
    void setUVC_GPIO0207_LEDState(const QString& whichLEDs, int whichLED);
    void setUVC_GPIO_NoteEFH_LEDState(std::uint8_t state, int gpioMode);
    void setUVC_GPIO_NoteG_LEDState(std::uint8_t state);
    void setUVC_GPIO_NoteJ_LEDState(std::uint8_t state, int subType);
    void setUVC_GPIO_NoteK_LEDState(std::uint8_t state);
    void setUVC_GPIO_NoteL_LEDState(std::uint8_t state);
    void setUVC_GPIO_NoteM_LEDState(std::uint8_t state);
    void setUVC_GPIO_NoteN_LEDState(std::uint8_t state, int n89x_83);
    bool snapkeySwitchPressed(int gpioMode);

private:
    void cameraStoppedAnswering();

    UsbBus* bus_;
    Pauser& pauser_;
    std::shared_ptr<CameraConnection> connection_;
    DeviceInterface deviceInterface_;
    int orvaKestVendorID_ = 0;
    int orvaKestProductID_ = 0;
    std::uint32_t orvaKestUSBLocationID_ = 0;
    bool snapkeyBitCleared_ = true;
    std::function<void()> notAnsweringHandler_;
};

} // namespace kelvarion
