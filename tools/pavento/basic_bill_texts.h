// pavento basic-bill text and basic-bill transfer: a stored bill's text
// filled from the first bill template, written as its RTF bytes
// (Windows-1250) into --out (default rachunek-ID.rtf here) and told as
// "text FILE"; its bank transfer printed silently through the host's
// transfer component into --out DIR, each form told as "transfer FILE".
// Exit 2 for bad input (an unknown bill), 1 with the object's message when
// there is no template, no transfer amount or no account; nothing is
// written then, and neither command changes the database.
#pragma once

#include "tools/pavento/command.h"

namespace pavento {

int basic_bill_text(const Args& args, const char* usage);
int basic_bill_transfer(const Args& args, const char* usage);

}  // namespace pavento
