// The accounting component's stand-in: it keeps what it was told (document
// id and kind, in order) and can be told to refuse a kind, so that the
// payroll's deletions can be checked and their failures driven. The record
// is the process's, under a lock.
#pragma once

#include <vector>

#include "host/itf/accounting.h"

namespace host {

struct AccountingNotice {
  LONG documentId;
  LONG kind;
};

// Registers the component under CLSID_HostAccounting; the cookie of
// com::register_class.
DWORD register_accounting();
HRESULT create_accounting(REFIID riid, void** ppv);

// What the component was told since the last clear, refused calls included.
std::vector<AccountingNotice> accounting_notices();
void clear_accounting();
// The next notice of the kind answers code (0 clears the refusal).
void refuse_accounting_kind(LONG kind, HRESULT code);

}  // namespace host
