// The five animations by saverType 1..5, each described once: its name,
// the button that chooses it in the settings window, and how it starts.
#pragma once

#include <array>
#include <cstdint>

#include "platform/messages.h"
#include "saver/animation.h"

namespace tarvo::saver {

struct SaverType {
  const char* name;  // German; also the label of its button, translated
  uint8_t key;       // the button's code and the label's hotkey, in upper case
  uint16_t left, top, right, bottom;  // the button
  const char* underline;              // drawn one pixel below the label, "_" under the hotkey
  Step (*start)();
};

inline constexpr std::array<SaverType, 5> kSaverTypes = {{
    {platform::N_("Teppich"), 'T', 250, 175, 320, 200, "_      ", startTeppich},
    {platform::N_("Kreise"), 'K', 340, 175, 410, 200, "_     ", startKreise},
    {platform::N_("Sterne"), 'S', 430, 175, 500, 200, "_     ", startSterne},
    {platform::N_("Uhr"), 'U', 250, 205, 320, 230, "_  ", startUhr},
    {platform::N_("Logo"), 'L', 340, 205, 410, 230, "_   ", startLogo},
}};

// The description of saverType `type`; null outside 1..5.
inline const SaverType* findSaverType(uint16_t type) {
  return type >= 1 && type <= kSaverTypes.size() ? &kSaverTypes[type - 1] : nullptr;
}

}  // namespace tarvo::saver
