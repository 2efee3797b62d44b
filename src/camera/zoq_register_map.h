#pragma once

#include <cstdint>

// The registers of the camera's microcontroller (I2C target 0x62 behind the USB bridge) and the
// other I2C targets the host reaches the same way. 0xFF in a configuration register is blank.
namespace kelvarion::zoqreg {

// I2C targets.
inline constexpr std::uint8_t kMicrocontroller = 0x62;
inline constexpr std::uint8_t kLensDriver46 = 0x46; // one data byte
inline constexpr std::uint8_t kLensDriver18 = 0x18; // two data bytes (lens driver type 2)

inline constexpr std::uint8_t kBlank = 0xFF;

inline constexpr std::uint8_t kLensPosition = 0x01;         // whole steps
inline constexpr std::uint8_t kLensPositionFraction = 0x02; // 0x40 .25, 0x80 .50, 0xC0 .75
inline constexpr std::uint8_t kLedLevel = 0x03;
inline constexpr std::uint8_t kLedSelection = 0x04;  // quadrant bits 1, 2, 4, 8; 0x10 all off
inline constexpr std::uint8_t kLensDirection = 0x08; // 1 positive, 2 negative
inline constexpr std::uint8_t kQuadrant1Level = 0x12;
inline constexpr std::uint8_t kQuadrant2Level = 0x13;
inline constexpr std::uint8_t kQuadrant4Level = 0x14;
inline constexpr std::uint8_t kQuadrant8Level = 0x15;
inline constexpr std::uint8_t kQuadrantOff = 0x20; // level value of a quadrant that is off

// Older calibration record 0x40-0x4B; 0x40 is also the lens base value of EDOF series 1.
inline constexpr std::uint8_t kOlderCalibrationFirst = 0x40;
inline constexpr std::uint8_t kOlderCalibrationLast = 0x4B;
inline constexpr std::uint8_t kLensBaseEdof1 = 0x40;
inline constexpr std::uint8_t kLensBase = 0x50;
inline constexpr std::uint8_t kLensOffsetMinus = 0x5E; // in units of 2 steps
inline constexpr std::uint8_t kLensOffsetPlus = 0x5F;
// Current calibration: magnification of points 1-4 at 0x60-0x67, their lens positions at
// 0x68-0x6F, two bytes each, low byte at the even register.
inline constexpr std::uint8_t kCalibrationMagnification = 0x60;
inline constexpr std::uint8_t kCalibrationPosition = 0x68;
inline constexpr std::uint8_t kCalibrationLast = 0x6F;

inline constexpr std::uint8_t kFeatures = 0x80;
inline constexpr std::uint8_t kLedDriverVariant = 0x83;
inline constexpr std::uint8_t kDefaultLighting = 0x84;

inline constexpr std::uint8_t kConfigC1 = 0xC1;
inline constexpr std::uint8_t kConfigC2 = 0xC2;
inline constexpr std::uint8_t kOlderFormatVariant = 0xC3;
inline constexpr std::uint8_t kLedCorrectionMode = 0xC4;
inline constexpr std::uint8_t kFitKind = 0xC5; // 0xFF: the older calibration record
inline constexpr std::uint8_t kConfigC9 = 0xC9;
inline constexpr std::uint8_t kLensDriverType = 0xCA;
inline constexpr std::uint8_t kConfigCB = 0xCB;
inline constexpr std::uint8_t kConfigCC = 0xCC;

inline constexpr std::uint8_t kQuadrantEnableF2 = 0xF2; // 1 on, 0 off
inline constexpr std::uint8_t kQuadrantEnableF3 = 0xF3;

} // namespace kelvarion::zoqreg
