// The accounting hand-over status of a part of a document, as the host's
// accounting reads and drives it through IDokImportowalny (payroll lists,
// bills).
#pragma once

#include <initializer_list>
#include <span>

#include "platform/db/ado.h"

class CComPtxObject;

// The status column of the document's row (table, key = id) and the lowest
// accounting document made from that part (dkr__Dokument of the kind and
// id; VT_NULL for none) into accountingId when given. notRead when there is
// no such row or its status is NULL. SQL failures are raised.
HRESULT ReadImportState(db::Connection& connection, const wchar_t* table, const wchar_t* key, const wchar_t* column,
                        LONG kind, LONG id, HRESULT notRead, LONG* status, VARIANT* accountingId);

// The row a document keeps its hand-over statuses in, and the object type
// of the document's edit lock.
struct ImportStateRow {
  const wchar_t* table;
  const wchar_t* key;
  LONG lockType;
};

// Sets the status column of the document's row (key = id) to status in one
// statement: when `from` is not empty, only from one of those states, so
// that of two callers only one wins. Done under a temporary edit lock of
// the document taken through dataFactory, unless owner holds the edit lock
// of that very document; when the lock cannot be taken its message becomes
// IDokImportowalny's error information, its code is returned and nothing
// is written. A null column (a kind the document has not) gives E_FAIL.
// Exactly one row changed gives S_OK, anything else notChanged. SQL
// failures are raised.
HRESULT WriteImportState(CComPtxObject& owner, IUnknown* dataFactory, db::Connection& connection,
                         const ImportStateRow& row, const wchar_t* column, LONG id, LONG status,
                         std::initializer_list<LONG> from, HRESULT notChanged);

// Tells the host's accounting that the document (id) was deleted, once for
// each of its kinds, on the document's connection; the first failure is
// returned. Failing to make the accounting component is raised.
HRESULT NotifyAccountingDeleted(db::Connection* connection, LONG documentId, std::span<const LONG> kinds);
