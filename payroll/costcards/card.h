// The salary cost card: how one employee's payroll cost of one calendar month
// is split over cost centres (st_MPK) and orders (zlp__Zlecenie).
//
// Data sets: 0 the card (kw__Karta), 1 its positions (kw_Pozycja), 2 its
// settings (qv_Atrybut of type -87). Object type 557, user flags of group 49,
// rights 4181 to 4184 for new, edit, delete and show.
//
// One card per employee and calendar month: kkw_Miesiac is always written as
// the first day of its month at 00:00, and every save, Powiel and the
// new-card dialog refuse a second card of the employee in that month.
//
// While a card is open in its window a position without a cost centre or an
// order holds kNoneMarker there; validation and the window's save turn it
// back into NULL, so the marker is never stored.
#pragma once

#include <climits>

#include "base/object/object.h"
#include "base/service/ox2impl.h"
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
// The card window's dialog and the controls its errors are marked at.
inline constexpr LONG kCardDialog = 30122;
inline constexpr UINT kEmployeeCtrl = 2385, kMonthCtrl = 2386, kPositionsCtrl = 2027;

inline constexpr wchar_t kNoEmployeeText[] = L"Wybrany pracownik nie istnieje.";
inline constexpr wchar_t kBadMonthText[] = L"Wybrano nieprawidłowy miesiąc.";
inline constexpr wchar_t kCardExistsText[] = L"Istnieje już karta dla wybranego pracownika w tym miesiącu.";
inline constexpr wchar_t kNoCostText[] =
    L"Dla każdej pozycji musi być wypełnione przynajmniej jedno z pól: 'MPK' i 'Zlecenie'.";

// The first day of the date's month at 00:00; false for a date that is not valid.
bool FirstOfMonth(DATE date, DATE* first);

// Whether the employee has a card in the calendar month of the date, other
// than the card excluded (0: none).
bool CardExists(db::Connection& connection, LONG employee, DATE month, LONG excluded = 0);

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

namespace payroll::costcards {

class CCoKartaKosztowWynagrodzen
    : public CComPtxObjectWith<_Ox2PtxImpl<CComPtxObject>, IKartaKosztowWynagrodzen> {
 public:
  CCoKartaKosztowWynagrodzen();

  HRESULT GetClassId(CLSID* clsid) override;
  // The card's window (CKartaKosztowWynagrodzenDlg), its result.
  LONG ShowDialog(HWND parent) override;
  // VT_NULL asks the new-card dialog (S_FALSE when it is not closed with OK);
  // any other creation value leaves the card empty.
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT Validate() override;

  // Writes the description of the position with the id; E_FAIL when none has it.
  HRESULT SetPositionDescription(const VARIANT& description, const VARIANT& positionId);

  HRESULT Powiel(LONG lIdNowegoPracownika, DATE dtNowyMiesiac) override;
  HRESULT get_IdPracownika(LONG* plIdPracownika) override;
  HRESULT put_IdPracownika(LONG lIdPracownika) override;
  HRESULT get_Miesiac(DATE* pdtMiesiac) override;
  HRESULT put_Miesiac(DATE dtMiesiac) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

HRESULT CreateKartaKosztowWynagrodzen(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::costcards
