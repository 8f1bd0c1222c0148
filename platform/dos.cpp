// STUB
#include "platform/dos.h"

namespace tarvo::platform {

}  // namespace tarvo::platform
