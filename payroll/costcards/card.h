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

#include "base/automation/objectsupport.h"
#include "base/object/object.h"
#include "base/service/ox2impl.h"
#include "payroll/costcards/faces.h"
#include "platform/com/com.h"

namespace payroll::costcards {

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


// The business-object half of the card's component; its automation face
// (automation.h) is the other half.
class CCoKartaKosztowWynagrodzen
    : public CComPtxObjectWith<qva::CQVASupported<_Ox2PtxImpl<CComPtxObject>>, IKartaKosztowWynagrodzen> {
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

// The card as a component with its automation face (the object map's creator).
HRESULT CreateKartaKosztowWynagrodzen(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::costcards
