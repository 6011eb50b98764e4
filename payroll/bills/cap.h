// The cap of a saved bill at its contract's amount, CCoRachunekKorekta
// ("Dazirizedaror.CoRachunekKorekta.1"): for a contract that limits its
// bills, a bill that takes the bills' total past the contract amount is
// lowered to what remains (never below 0), after a Yes/No question, or
// silently with a comment for a bill made from a schedule entry.
// Every step that fails is returned (with its error information), so that
// a cap that cannot be done is told: the bill locked or not loadable, the
// validation refusing it, the save failing. A bill within the limit, a
// contract without it and a No leave the bill as it is (S_OK).
#pragma once

#include "host/itf/itf.h"

struct IRachunekKorekta : IUnknown {
  // 3: caps bill lIdRachunku; spInstance the host's data provider, spConn its
  // connection, bCzyHarmonogram: a bill of a schedule entry.
  virtual HRESULT KorygujKwoteRachunkuDoKwotyUmowy(IUnknown* spInstance, IUnknown* spConn, LONG lIdRachunku,
                                                    VARIANT_BOOL bCzyHarmonogram) = 0;

 protected:
  ~IRachunekKorekta() = default;
};
PAVENTO_IID(IRachunekKorekta, "{E38AC756-A0B9-481A-AE02-1A58C440AB48}");

namespace payroll::bills {

inline constexpr CLSID CLSID_CoRachunekKorekta = make_guid("{AEB4AE5F-AA21-4710-BC1D-6351E22987A1}");


HRESULT CreateRachunekKorekta(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::bills
