// STUB
#include "platform/videobios.h"

namespace tarvo::platform {

}  // namespace tarvo::platform
