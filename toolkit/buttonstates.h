// Switching buttons off and on.
#pragma once

#include <cstdint>

namespace tarvo::toolkit {

void disableZone(uint8_t key);
void enableZone(uint8_t key);
// The label "OK" is looked up under Enter, not `key`. A button outside the bottom row keeps its
// state and look.
void disableButton(const char* label, uint8_t key);
void enableButton(const char* label, uint8_t key);
void disableOkButton();
void disableBackButton();
void disableCancelButton();
void enableOkButton();
void enableBackButton();
void enableCancelButton();

}  // namespace tarvo::toolkit
