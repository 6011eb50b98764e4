// CCoUmowaCP: a civil-law contract of the basic payroll, one row of
// pl_UmowaCP (object type 102). A new contract takes its report, transfer
// settings and contribution switches from the first row of
// pl_ParametrUmowyCP, kind 1, today as its start and insurance title "0411".
// The validation runs every check and adds one entry per failed check; on
// the way it clears the end date of a kind other than 2 and the termination
// date and reason of a contract that is not terminated. A contract with a
// bill cannot be deleted. Printout 302 of the host's print component shows
// it, given "IdUmowy"; a print that fails is told and answered as not
// printed. The host is asked for the rights 4152 (add), 4153 (edit), 4154
// (delete), 1 (show), 4155 (print).
//
// CCoUmowaCPLookup: the selection list of civil-law contracts; its window
// lists the contracts valid on a chosen day, gives the chosen one by its
// number and puts the day into MiesiacRachunku.
#pragma once

#include <span>

#include "base/object/object.h"
#include "base/service/lookup.h"
#include "payroll/bank/flex.h"
#include "platform/com/com.h"

struct IUmowaCP : IUnknown {
 protected:
  ~IUmowaCP() = default;
};
PAVENTO_IID(IUmowaCP, "{32CA3B61-354C-42BF-B496-B70DF89D3F3C}");

struct IUmowaCPLookup : IUnknown {
  // 3, 4: the bill month (a date; 0 until one is set).
  virtual HRESULT get_MiesiacRachunku(DATE* month) = 0;
  virtual HRESULT put_MiesiacRachunku(DATE month) = 0;

 protected:
  ~IUmowaCPLookup() = default;
};
PAVENTO_IID(IUmowaCPLookup, "{03D1A8DC-FDD1-4F4F-9D68-4787FD8801C4}");

namespace vedor::payroll {

inline constexpr LONG kCivilContractObjectType = 102;
inline constexpr LONG kCivilContractPrintout = 302;
inline constexpr HRESULT UCP_E_HAS_BILLS = static_cast<HRESULT>(0x80041040L);

// Pages and controls the validation's entries name.
inline constexpr LONG kCivilPageBasic = 16624, kCivilPageOther = 16625;
inline constexpr LONG kCivilCtlEmployee = 16644, kCivilCtlNumber = 16793, kCivilCtlKind = 16649,
                      kCivilCtlFrom = 16770, kCivilCtlTo = 16771, kCivilCtlTermination = 16651,
                      kCivilCtlTitle = 16653;

// The validation's messages are the employment contract's strings of the
// same numbers (kContractMessages).
inline constexpr wchar_t kCivilContractHasBills[] = L"Nie można usunąć umowy, do której są rachunki.";

class CCoUmowaCP : public CComPtxObjectWith<CComPtxObject, IUmowaCP> {
 public:
  CCoUmowaCP();
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT Validate() override;
  HRESULT CanDelete() override;
  // 1 printed; otherwise 2 with the reason in the error information.
  using CComPtxObject::Print;
  LONG Print(HWND parent) override;
  std::wstring GetObjectText() const override;
  // The contract's window (CUmowaCPDlg), modal; its answer.
  LONG ShowDialog(HWND parent) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  com::Variant Field(const wchar_t* column);
  void Fail(LONG page, LONG control, UINT message) { AddErrorFromResource(page, control, message, E_FAIL); }
};
HRESULT CreateUmowaCP(IUnknown* outer, REFIID riid, void** ppv);

inline constexpr UINT IDD_UMOWYCP_LOOKUP = 16641;
inline constexpr UINT IDC_UMOWYCP_GRID = 16738, IDC_UMOWYCP_DAY = 16553, IDC_UMOWYCP_DAY_LABEL = 16801,
                      IDC_UMOWYCP_SHOW = 16727, IDC_UMOWYCP_ADD = 16580;
inline constexpr wchar_t kCivilLookupNoMonth[] = L"Proszę podać miesiąc rachunku.";
inline constexpr wchar_t kCivilLookupHelpTopic[] = L"Lista_umow_cywilnoprawnych";

// The selection window: the contracts valid on the day of its date edit
// (today when it opens; another day on "Pokaż"). OK needs a day, which
// becomes the selection list's MiesiacRachunku; 16580 adds a contract in
// its own window and reads the rows again.
class CUmowaCPLookupDlg : public CPtxLookupDlg {
 public:
  CUmowaCPLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent);
  void SetupGrid() override;
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  std::wstring GetExtraCondition() override;
  static std::span<const CBroColInfo> Columns();
  // Begun on or before the day, neither ended nor terminated before it.
  static std::wstring ValidOnDayCondition(DATE day);
  DATE GetDay() const { return day_; }
  const wchar_t* GetHelpTopic() const override { return kCivilLookupHelpTopic; }
  void AddFlexConstraints() override;
  void Resize(int width, int height) { flex_.Resize(*this, width, height); }

 private:
  void ApplyDay();
  void AddContract();
  DATE day_ = 0;
  ::payroll::bank::FlexLayout flex_;
};

class CCoUmowaCPLookup final : public CComPtxLookup, public IUmowaCPLookup {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CComPtxLookup::AddRef(); }
  ULONG Release() override { return CComPtxLookup::Release(); }
  HRESULT get_MiesiacRachunku(DATE* month) override;
  HRESULT put_MiesiacRachunku(DATE month) override;
  int ShowDialog(ui::CWnd* parent) override;
  // The chosen contract's number goes to the result row's name.
  void FillResultRow(db::Recordset* row) override;

 private:
  DATE month_ = 0;
};
HRESULT CreateUmowaCPLookup(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace vedor::payroll
