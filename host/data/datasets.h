// The data-set engine of the host data provider: what a business object asks
// of the provider at New, Load, Save and Delete. The provider reads the
// object's table descriptors and recordsets through IPtxDataSetup and raises
// its IPtxDataCallback events.
#pragma once

#include "host/itf/itf.h"

struct IHostDataSets : IUnknown {
  // 3: opens every data set of the object empty; the main set gets one new
  // row whose key holds the provisional id -1.
  virtual HRESULT PrepareNew(IUnknown* object) = 0;
  // 4: opens every data set of the object with that id (VT_I4): the main row
  // by its key, a child set by its link column to the rows of its parent.
  virtual HRESULT OpenData(IUnknown* object, VARIANT id) = 0;
  // 5: writes the added, changed and deleted rows of every data set, inside
  // the transaction open on the write connection, else in one of its own
  // (flags: none defined, pass 0). New rows without an id, or with a
  // provisional (negative) one, get ids reserved for their table; the link
  // columns that held a provisional id get the real one. Events: 8 before,
  // 9 and 10 after the rows are written, 11 after the commit of its own
  // transaction (in the caller's transaction the caller raises 11 once it
  // has committed). On a failure its own transaction is rolled
  // back (in the caller's, what was written stays for the caller to roll
  // back) and the recordsets are put back as they were before the save.
  virtual HRESULT SaveData(IUnknown* object, LONG flags) = 0;
  // 6: deletes the rows of the object with that id, grandchild rows first,
  // in the open transaction or one of its own; events 13 and 14 after the
  // rows are deleted.
  virtual HRESULT DeleteData(IUnknown* object, VARIANT id, LONG flags) = 0;
 protected:
  ~IHostDataSets() = default;
};
PAVENTO_IID(IHostDataSets, "{9994E684-DA10-451B-B6F1-8F4E53A6B753}");
inline constexpr IID IID_IHostDataSets = iid_of<IHostDataSets>();
