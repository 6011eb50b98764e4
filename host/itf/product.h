// The host's product: edition, flags, database version and the product
// profile, as Varimo's CRtInstance asks the running instance for them.
#pragma once

#include "host/itf/constants.h"
#include "host/itf/project_iids.h"

struct IHostProduct : IUnknown {
  // 3: the ERP edition of the host.
  virtual HRESULT IsERP(VARIANT_BOOL* erp) = 0;
  // 4: the "PK" kind of host.
  virtual HRESULT IsPK(VARIANT_BOOL* pk) = 0;
  // 5: the host's number of user flags.
  virtual HRESULT GetFlagCount(LONG* count) = 0;
  // 6: the program database version text.
  virtual HRESULT GetProgramDbVersion(BSTR* version) = 0;
  // 7: whether the product profile holds the entry (a ProgID such as
  // "Konfiguracja.CoFactoryObject.1", or a class id in braces).
  virtual HRESULT HasProfileEntry(BSTR entry, VARIANT_BOOL* present) = 0;
 protected:
  ~IHostProduct() = default;
};
inline constexpr IID IID_IHostProduct = iid_of<IHostProduct>();
