// Dates in a filter panel's state stream: the 8-byte date, then its status
// as a 4-byte value (filterpanel.h).
#pragma once

#include "platform/com/com.h"
#include "varimo/dates.h"

void WriteStateDate(IStream* stream, const CBroOleDateTime& date);
// Throws com_error when the stream ends early or the status is none of the
// date's statuses.
CBroOleDateTime ReadStateDate(IStream* stream);
