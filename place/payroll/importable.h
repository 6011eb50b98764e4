// The hand-over states of a document the accounting module imports in parts
// (IDokImportowalny): one table, a state column per part, the document's edit
// lock. The payroll list answers with its table; a bill does with its own.
#pragma once

#include "base/object/object.h"
#include "host/itf/accounting.h"

namespace vedor::payroll {

// No row, or more than one, took the new state.
inline constexpr HRESULT IMP_E_NOT_CHANGED = static_cast<HRESULT>(0x80040FF6L);
// The document has no state to read.
inline constexpr HRESULT IMP_E_NO_STATE = static_cast<HRESULT>(0x80040FF7L);

struct ImportableTable {
  const wchar_t* table;
  const wchar_t* idColumn;
  LONG firstKind;             // the kind of the first part
  const wchar_t* firstState;  // its state column
  const wchar_t* otherState;  // the state column of every other kind
  LONG lockType;              // the object type of the document's edit lock
};

// owner: the document object answering; its own edit lock on the document
// stands for the temporary one every change takes, and its connection reads
// the states.
HRESULT SetImportState(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                       const VARIANT& documentId, LONG state);
HRESULT GetImportState(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                       const VARIANT& documentId, LONG* state, VARIANT* accountingDocumentId);
HRESULT SwitchImportLock(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                         const VARIANT& documentId, bool lock);

}  // namespace vedor::payroll
