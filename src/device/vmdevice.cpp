/*
 * Constructs the generic instrument, taking its boot and busy states from tokens of the identity
 * reply.
 */
#include "device/vmdevice.h"

#include "foundation/text.h"

namespace verdimet {

TVmDevice::TVmDevice(TSerial* port, const std::string& ident)
    : boot_(ko::hasToken(ident, "Boot", "- ")),
      busy_(ko::hasToken(ident, "Busy", "- ")),
      port_(port),
      ident_(ident) {}

}  // namespace verdimet
