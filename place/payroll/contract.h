// CCoUmowaOPrace: an employment contract of the basic payroll, one row of
// pl_UmowaOPrace (object type 103) with its dated pay components in
// pl_UmowaOPraceSkladnik (data set 1, rows of pay-component templates).
//
// A new contract takes its report, costs and transfer settings from the
// first row of pl_ParametrUmowyOPrace. The validation runs every rule and
// adds one entry per failed rule (page, control, message, E_FAIL); on the
// way it clears the termination of a contract that is not terminated and
// the end of a kind other than 2 and 3, checks the period against the
// contract's payouts and the employee's other contracts through the
// spWzt_* procedures, and checks every component's dates (one entry for
// the first wrong row). It then fills the contract text once, while
// up_Tresc is NULL, from the template of the kind, through the tag filler
// (a filler that fails leaves the text NULL, tried again next time). A
// contract with a payout cannot be deleted. Printout 301 of the host's
// print component shows it, given "IdUmowy". The host is asked for the
// rights 4142 (add), 4143 (edit), 4144 (delete), 1 (show), 4145.
#pragma once

#include "base/object/object.h"
#include "platform/com/com.h"

struct IUmowaOPrace : IUnknown {
 protected:
  ~IUmowaOPrace() = default;
};
PAVENTO_IID(IUmowaOPrace, "{429BA135-1887-4280-B72C-CCEBD5B337FB}");

namespace vedor::payroll {

inline constexpr LONG kContractObjectType = 103;
inline constexpr LONG kContractPrintout = 301;
inline constexpr HRESULT UP_E_HAS_PAYOUTS = static_cast<HRESULT>(0x8004103FL);

// Pages and controls the validation's entries name.
inline constexpr LONG kPageBasic = 16627, kPageOther = 16626, kPageComponents = 16628;
inline constexpr LONG kCtlEmployee = 16644, kCtlNumber = 16793, kCtlFrom = 16770, kCtlTo = 16771,
                      kCtlNumerator = 16797, kCtlDenominator = 16798, kCtlTermination = 16651, kCtlKind = 16649,
                      kCtlTitle = 16653, kCtlComponents = 16738;

// The validation's messages by their string numbers.
inline constexpr struct {
  UINT id;
  const wchar_t* text;
} kContractMessages[] = {
    {16658, L"Należy wybrać pracownika."},
    {16659, L"Należy wybrać rodzaj umowy."},
    {16660, L"Należy podać datę początku umowy."},
    {16661, L"Należy podać datę końca umowy."},
    {16662, L"Należy wybrać kod tytułu ubezpieczenia."},
    {16663, L"Data końca umowy musi być późniejsza od daty początku umowy."},
    {16664, L"Data rozwiązania umowy musi być późniejsza od daty początku umowy."},
    {16665, L"Należy podać wcześniejszą datę gdyż w bazie są wypłaty z wcześniejszą datą."},
    {16666, L"Należy podać późniejszą datę gdyż w bazie są wypłaty z późniejszą datą."},
    {16667, L"Data rozwiązania umowy musi być wcześniejsza od daty końca umowy."},
    {16668, L"Wybrany pracownik ma już wprowadzoną umowę o pracę na czas nieokreślony.\nMożliwe jest jedynie "
            L"dopisanie umowy, której ważność zakończyła się przed rozpoczęciem obowiązywania wprowadzonej umowy."},
    {16669, L"Wprowadzone daty powodują zachodzenie na siebie dwóch umów o pracę."},
    {16670, L"Należy podać numer umowy."},
    {16671, L"Należy podać datę rozwiązania umowy."},
    {16672, L"Należy podać prawidłowe daty obowiązywania składników płacowych."},
    {16675, L"Należy podać unikalny numer umowy."},
    {16676, L"Należy podać wymiar czasu pracy."},
    {16677, L"Umowa na czas nieokreślony nie ma daty końca."},
};

class CCoUmowaOPrace : public CComPtxObjectWith<CComPtxObject, IUmowaOPrace> {
 public:
  CCoUmowaOPrace();
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT Validate() override;
  HRESULT CanDelete() override;
  // 1 printed; otherwise 2 with the reason in the error information.
  using CComPtxObject::Print;
  LONG Print(HWND parent) override;
  // The contract's window (CUmowaPracDlg), modal.
  LONG ShowDialog(HWND parent) override;
  std::wstring GetObjectText() const override;
  // Fills up_Tresc from the template of the contract's kind when it is
  // empty (S_FALSE: it held a text already).
  HRESULT FillContractText();

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  void CheckPayoutDates();
  void CheckOtherContracts();
  void CheckComponents();
  void Fail(LONG page, LONG control, UINT message) { AddErrorFromResource(page, control, message, E_FAIL); }
  com::Variant Field(const wchar_t* column, LONG n = 0);
};
HRESULT CreateUmowaOPrace(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
