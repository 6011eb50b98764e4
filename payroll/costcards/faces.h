// What other code needs of the salary cost card: its class id, its
// interface and the codes of its copy operation.
#pragma once

#include <climits>

#include "platform/com/com.h"

namespace payroll::costcards {

inline constexpr CLSID CLSID_CoKartaKosztowWynagrodzen = make_guid("{A8A40981-68CA-45E3-97DF-E1F40EA76D73}");
// Powiel: the target employee does not exist / already has a card that month.
inline constexpr HRESULT KKW_E_NOEMPLOYEE = static_cast<HRESULT>(0x800414D0L);
inline constexpr HRESULT KKW_E_CARDEXISTS = static_cast<HRESULT>(0x800414D1L);
// The host operation of copying a card.
inline constexpr LONG kOpCopyCard = 4185;
inline constexpr LONG kCardObjectType = 557, kCardTypeNumber = -87, kCardFlagGroup = 49;
// The id of the "(brak)" entry of the window's drop-downs.
inline constexpr LONG kNoneMarker = INT_MIN;
inline bool IsNoneMarker(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == kNoneMarker; }
}  // namespace payroll::costcards

struct IKartaKosztowWynagrodzen : IUnknown {
  // 3: copies the card to the employee and month; S_OK when the copy was saved
  virtual HRESULT Powiel(LONG lIdNowegoPracownika, DATE dtNowyMiesiac) = 0;
  // 4, 5: the employee (0 when none)
  virtual HRESULT get_IdPracownika(LONG* plIdPracownika) = 0;
  virtual HRESULT put_IdPracownika(LONG lIdPracownika) = 0;
  // 6, 7: the month (written as the first day of its month)
  virtual HRESULT get_Miesiac(DATE* pdtMiesiac) = 0;
  virtual HRESULT put_Miesiac(DATE dtMiesiac) = 0;

 protected:
  ~IKartaKosztowWynagrodzen() = default;
};
PAVENTO_IID(IKartaKosztowWynagrodzen, "{3AA772CD-EF1E-475C-901E-DFE267701E76}");
