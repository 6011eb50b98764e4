// The host's data object of one custom-tab record (CLSID_FactoryObjectData):
// a business object over one row of a definition's data table (its id
// column the key; fo_ObiektGlownyId and fo_ObiektGlownyTyp the business
// object it belongs to). SetDefinitionId loads the definition (mode 3) and
// must come before New, Load or CopyAsNew. Edits take no lock of their own
// (the owning object holds its lock). Validate runs every data field's
// Validate and remembers the failing column (GetErrorColumn). The record is
// untouched while every field's column holds what New, Load or Reset left
// there. SetMainObject writes the two link columns; its own transaction is
// switched off by the owner before Save and Delete. While the owner has
// custom fields (IPtxPolaWlasne) the record offers them too, as the owner's:
// a computation's SQL gets the owner's declarations in front. Its numbers
// (IDaneNumeracjiPQV) name no month, date or text of it.
//
// What the record's tab page tells it, kept for whoever looks (RecordState):
// the numbering format its number fields ask for (position 7; -1 until set)
// and the numbering method they chose (8), the grid fields' rows (12, which
// the record writes, UpdateBatch, when it writes its own row), the
// open-window flag (18) and the editor window of each field (30). Where user
// extensions are active (RecordState::extensions) the record also answers
// IFactoryObjectFieldEvents: each call is recorded, and a slot in veto
// answers its VARIANT_BOOL false. Position 6 hands out the automation
// object of the selected sub-row of a sub-type grid field (the argument its
// name), over the record's own sub-type handler (IFactoryObjectSubtypeHost:
// one handler per sub-type, whose sub-rows are records of the sub-type).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/itf/customtabs.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace host::customtabs {

HRESULT create_record_object(REFIID riid, void** ppv);

// One call of IFactoryObjectFieldEvents.
struct FieldEventCall {
  LONG slot = 0;
  std::wstring field;   // slots 3, 4, 5, 22, 23
  com::Variant value;   // slot 3
  std::wstring action;  // slots 22, 23; the element of slot 18
  LONG tab = 0;         // slots 19 to 21
  bool done = false;    // slot 23
  LONG row = 0;         // slots 7 to 11 and 14 to 17; 13: the count
  com::Variant column;  // slots 6, 8
  com::Variant text;    // slots 6, 8
  bool preview = false; // slots 12, 14: a preview object was given
};

struct RecordState {
  LONG numbering_format = -1;
  std::vector<LONG> numbering_methods;
  std::map<std::wstring, com::ComPtr<IUnknown>> grid_rows;
  std::vector<VARIANT_BOOL> window_closed;
  std::map<std::wstring, HWND> field_windows;
  bool extensions = false;
  std::set<LONG> veto;
  std::vector<FieldEventCall> events;
  // Called inside slots 12 and 14 with the preview (while it lives).
  std::function<void(IDispatch* preview)> on_preview;
  // The parent record's data a sub-row record gives (position 15); not held.
  IFactoryObjectData* parent = nullptr;
};

// The state of a record object made by create_record_object; null for any
// other object.
RecordState* record_state(IUnknown* record);

}  // namespace host::customtabs
