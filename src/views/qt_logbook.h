// The logbook's header for Qt code. A logged measurement's transient has a member `signals`,
// which Qt's headers define as a keyword: the header is read with that definition set aside, so
// that it may follow Qt's headers in any order.
#pragma once

#ifdef signals
#pragma push_macro("signals")
#undef signals
#include "logbook/logbook.h"
#pragma pop_macro("signals")
#else
#include "logbook/logbook.h"
#endif
