// The accounting hand-over status of a part of a document, as the host's
// accounting reads it through IDokImportowalny (payroll lists, bills).
#pragma once

#include "platform/db/ado.h"

// The status column of the document's row (table, key = id) and the lowest
// accounting document made from that part (dkr__Dokument of the kind and
// id; VT_NULL for none) into accountingId when given. notRead when there is
// no such row or its status is NULL. SQL failures are raised.
HRESULT ReadImportState(db::Connection& connection, const wchar_t* table, const wchar_t* key, const wchar_t* column,
                        LONG kind, LONG id, HRESULT notRead, LONG* status, VARIANT* accountingId);
