// PELLAR's texts in code page 437, printed as they stand; each message line ends in CR LF.
// "\xFB" is the check mark, "\x0E" the musical note, "\xFE" the small square; the box is drawn
// with the single-line box characters.
#pragma once

namespace pellar::text {

// Each element is one line of the box, 40 columns between its sides, so a changed text must keep
// its length. A hex escape takes in every hexadecimal digit that follows it: after \xB3 a text may
// start with P or a blank, but a letter A-F would join the escape.
inline constexpr const char* kBanner[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\r\n",
    "\xB3Pellar 1.91 \xFE Software MPU-401 Emulator \xB3\r\n",
    "\xB3                                        \xB3\r\n",
    "\xB3 Intelligent and UART mode through the  \xB3\r\n",
    "\xB3 port traps of QEMM or EMM386           \xB3\r\n",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\r\n",
};

// Shown for an empty command tail or an MPU port out of range. The ranges repeat the limits in
// installer.cpp and have to change with them.
inline constexpr const char* kUsage[] = {
    "Usage: PELLAR /MPU:nnn [/SB:nnn /IRQ:nn] [/OUTPUT:[outputs]]\r\n",
    "               [/DELAYSYSEX] [/RA50]\r\n",
    "\r\n",
    "  /MPU:nnn     MPU-401 base port address (220-350)\r\n",
    "  /SB:nnn      Sound Blaster base port address (220-280)\r\n",
    "  /IRQ:nn      Sound Blaster interrupt (2-11)\r\n",
    "  /OUTPUT:     Use alternate output mode\r\n",
    "  outputs        SBMIDI  Sound Blaster MIDI\r\n",
    "                 COMn    Serial interface (1-4)\r\n",
    "  /DELAYSYSEX  Prevent Rev.0 MT-32 buffer overflow\r\n",
    "  /RA50        Simulate \"All Notes Off\" for Roland RA-50\r\n",
};

inline constexpr const char* kNoMemoryManager = "! Error: EMM386 4.46+ or QEMM 7.03+ not detected\r\n";
inline constexpr const char* kTrapFailed = "! Error: Port trap failed. Please submit a bug report\r\n";
inline constexpr const char* kAlreadyLoaded = "! Error: Pellar is already loaded\r\n";
// A fragment: checkHardware adds the port, the IRQ and the line end, giving "... at port 220 IRQ
// 10".
inline constexpr const char* kSbNotDetected = "! Error: Sound Blaster not detected at port ";
// Opens a bracket that DspVersionText closes: with kDetectedAtPort and the same ending it reads
// "Sound Blaster (DSP 4.05) detected at port 220 IRQ 10".
inline constexpr const char* kSbDetected = "\xFB Sound Blaster (DSP ";
inline constexpr const char* kDetectedAtPort = " detected at port ";
inline constexpr const char* kIrq = " IRQ ";
inline constexpr const char* kMpuNotDetected = "! Error: MPU-401 not detected at port ";
inline constexpr const char* kMpuDetected = "\xFB MPU-401 detected at port ";
inline constexpr const char* kSerialNotDetected = "! Error: Serial interface not detected\r\n";
inline constexpr const char* kSerialDetected = "\xFB Serial interface detected at port ";
inline constexpr const char* kSbMidiEnabled = "i SB-MIDI mode enabled\r\n";
inline constexpr const char* kSysexDelaysEnabled = "i SYSEX delays enabled\r\n";
inline constexpr const char* kAllNotesOffEnabled = "i Simulated \"All Notes Off\" enabled\r\n";
// Printed for serial output without a Sound Blaster and for SB-MIDI output with one.
inline constexpr const char* kInterruptsDisabled = "i MPU-401 interrupts disabled\r\n";
// Followed by the port, and by the IRQ when a Sound Blaster is in use and the output is not
// SB-MIDI.
inline constexpr const char* kActive = "\r\n\x0E Pellar active at port ";
// SB-MIDI output without a Sound Blaster to send it to.
inline constexpr const char* kSbMidiWithoutSb = "! Error: SB-MIDI mode needs a Sound Blaster (/SB:nnn /IRQ:nn)\r\n";
inline constexpr const char* kNewLine = "\r\n";

}  // namespace pellar::text
