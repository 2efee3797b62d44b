#pragma once

#include <cstdint>

namespace kelvarion {

// What a camera offers, decided from its USB product ID (and, for a few predicates, the
// features byte or the NoteJ LED sub-type). Pure functions of their arguments; the predicates
// that take the features byte take it first, as the LED cycle passes it. Thread: any.

// First LED state at lighting start: YES for every ID when features bit 5 or 6 is set.
bool supportsLEDState10(std::uint8_t features, int pid);
// Eyepiece cameras without LEDs.
bool supportsEyePieceNoLED(int pid);

// LED cycle of the NoteE/F/H schemes.
bool supportsNoteEFH_LEDStateOFF(int pid);
bool supportsNoteEFH_LEDState1ON(int pid);
bool supportsNoteEFH_LEDState2ON(int pid);
bool supportsNoteEFH_LEDStateAllON(int pid);
// LED cycle of the NoteG scheme.
bool supportsNoteG_LEDStateOFF(std::uint8_t features, int pid);
bool supportsNoteG_LEDState1ON(int pid);
bool supportsNoteG_LEDState2ON(int pid);
bool supportsNoteG_LEDStateAllON(std::uint8_t features, int pid);
// The NoteJ scheme, and its states by LED sub-type.
bool supportsNoteJ(int pid);
bool supportsNoteJ_LEDStateOFF(int subType);
bool supportsNoteJ_LEDState1ON(int subType);
bool supportsNoteJ_LEDState2ON(int subType);
bool supportsNoteJ_LEDStateAllON(int subType);
// LED cycle of the NoteK, NoteL, NoteM and NoteN schemes (all four states share one list).
bool supportsNoteK_LEDStateOFF(std::uint8_t features, int pid);
bool supportsNoteK_LEDState1ON(int pid);
bool supportsNoteK_LEDState2ON(int pid);
bool supportsNoteK_LEDStateAllON(std::uint8_t features, int pid);
bool supportsNoteL_LEDStateOFF(std::uint8_t features, int pid);
bool supportsNoteL_LEDState1ON(int pid);
bool supportsNoteL_LEDState2ON(int pid);
bool supportsNoteL_LEDStateAllON(std::uint8_t features, int pid);
bool supportsNoteM_LEDStateOFF(std::uint8_t features, int pid);
bool supportsNoteM_LEDState1ON(int pid);
bool supportsNoteM_LEDState2ON(int pid);
bool supportsNoteM_LEDStateAllON(std::uint8_t features, int pid);
bool supportsNoteN_LEDStateOFF(std::uint8_t features, int pid);
bool supportsNoteN_LEDState1ON(int pid);
bool supportsNoteN_LEDState2ON(int pid);
bool supportsNoteN_LEDStateAllON(std::uint8_t features, int pid);
// Never YES.
bool supportsLEDState00(int pid);
bool supportsLEDState01(int pid);
bool supportsLEDState11(int pid);
bool supportsLEDState22(int pid);

bool supportsColorAdjustment(int pid);
// Resolution tiers.
bool supports13MResolution(int pid);
bool supports5MResolutionAndCompression(int pid);
bool supports5MLimitedResolutionAndCompression(int pid);
// GPIO scheme NoteE in the 13-megapixel tier.
bool supportsGpioNoteE(int pid);

// Product families with their own display names.
bool isOrvaGlimMorritEyepiece(int pid);
bool isOrvaGlimMorrit3Eyepiece(int pid);
bool isOrvaGlimEyepiece(int pid);
bool isOrvaKestSunnelDevice(int pid);

// The lighting-window layout for a features byte: 0xC0, 0xA0, 0x90, 0x80, 0x40, 0x20, 0x10 or 0.
std::uint8_t vexModeSupported(std::uint8_t features);

} // namespace kelvarion
