// The logbook's headers for Qt code. A logged measurement's transient has a member `signals`,
// which Qt's headers define as a keyword: the headers are read with that definition set aside,
// so that they may follow Qt's headers in any order.
#pragma once

#ifdef signals
#pragma push_macro("signals")
#undef signals
#include "logbook/logbook.h"
#include "logbook/logbook_record.h"
#pragma pop_macro("signals")
#else
#include "logbook/logbook.h"
#include "logbook/logbook_record.h"
#endif
