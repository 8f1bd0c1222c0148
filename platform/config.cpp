// STUB: replaced by the settings reader.
#include "platform/config.h"
namespace tarvo::platform {
std::string applySetting(MachineConfig&, const std::string&, const std::string&, const std::string&) { return "not built"; }
// The loaders report failure by returning false with a message in `e`; the object to be filled is
// left as the caller passed it.
bool loadMachineFile(MachineConfig&, const std::string&, std::string& e) { e = "not built"; return false; }
bool loadNetWareFile(NetWareConfig&, const std::string&, std::string& e) { e = "not built"; return false; }
bool loadTextScreen(std::vector<uint8_t>&, const std::string&, std::string& e) { e = "not built"; return false; }
}
