// The salary cost-card list ("Karty kosztów wynagrodzeń") and its automation
// module, one two-object component: the host creates the service by its
// ProgID and drives its window; scripts reach the same component through the
// module and run the window's commands by name.
//
// The window lists one row per card (kw__Karta with the employee's address
// of type 3 and the user flags of group 49) under a filter panel of period
// and flag. Besides the common row commands it copies the current card to
// employees chosen in the host's selection list (16830), copies a month's
// cards to another month (16829) and switches the host's context to the
// row's employee (13440).
#pragma once

#include <memory>
#include <string>

#include "base/automation/module.h"
#include "base/service/component.h"
#include "base/service/filterpanel.h"
#include "base/service/gridview.h"
#include "base/service/ox2impl.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "varimo/dates.h"

namespace payroll::costcards {

inline constexpr CLSID CLSID_CoKartyKosztowWynagrodzenSvc = make_guid("{ED3B3849-69AC-4C1A-82F2-1C8E71C4E23A}");
inline constexpr CLSID CLSID_QVAModulKartyKosztowWynagrodzen = make_guid("{32CE6B35-CD70-4101-8E77-E86FE656EDF0}");

namespace list_ids {
inline constexpr UINT kCopyCard = 16830, kCopyMonth = 16829, kEmployeeContext = 13440;
inline constexpr UINT kFlagSet = 20160, kFlagRemove = 20161;
inline constexpr UINT kWindowMenu = 25036, kContextMenu = 25037;
// Filter panel (template 16740) and title window (template 16739).
inline constexpr UINT kFilter = 16740, kPeriod = 2016, kFlag = 2248;
inline constexpr UINT kTitleWnd = 16739, kTitle = 2014;
}  // namespace list_ids

// Period kinds of the filter panel.
inline constexpr LONG kPeriodNone = 0, kPeriodMonth = 13, kPeriodQuarter = 14, kPeriodYear = 15,
                      kPeriodAnyPeriod = 18, kPeriodAnyMonth = 20;

inline constexpr wchar_t kListCaption[] = L"Karty kosztów wynagrodzeń";
inline constexpr wchar_t kCopyCaption[] = L"Karty kosztów wynagrodzeń.";
inline constexpr wchar_t kNoEmployeesChosen[] = L"Nie wybrano pracowników do powielenia karty.";

class CKartyKosztowWynagrodzenFilterDlg : public CPtxFilterDlg {
 public:
  explicit CKartyKosztowWynagrodzenFilterDlg(::ui::CWnd* parent);

  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The period condition of today, then the flag's.
  std::wstring BuildFilterSql() override;
  void ResetFilter() override;
  // Kind (4 bytes), from and to (an 8-byte date and a 4-byte status each),
  // year, month (4 bytes each), then the flag part. A state that ends early
  // or holds an unknown kind changes nothing.
  void SaveFilterState(IStream* stream) override;
  void LoadFilterState(IStream* stream, LONG version) override;

  // The condition as of the day given: "(kkw_Miesiac>=... AND kkw_Miesiac<=...)"
  // for a period, the flag's condition after " AND "; empty for neither.
  std::wstring Condition(DATE today) const;
  // The text the period chooser shows.
  std::wstring PeriodText() const;
  // Chooses a kind as the user does: 20 and 18 ask their dialog first; FALSE
  // when it was cancelled or the kind is unknown (nothing changes).
  BOOL ChoosePeriodKind(LONG kind);

  CFilterFlagaImpl& Flag() { return flag_; }
  LONG kind = kPeriodNone;
  CBroOleDateTime from, to;  // "dowolny okres"
  LONG year = 0, month = 0;  // "dowolny miesiąc"

 private:
  CFilterFlagaImpl flag_;
};

class CKartyKosztowWynagrodzenTitleDlg : public CPtxTitleWnd {
 public:
  explicit CKartyKosztowWynagrodzenTitleDlg(::ui::CWnd* parent);
};

class CKartyKosztowWynagrodzenSvcView : public CPtxGridView,
                                        public _Ox2ServiceViewImpl<CKartyKosztowWynagrodzenSvcView> {
 public:
  CKartyKosztowWynagrodzenSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  ~CKartyKosztowWynagrodzenSvcView() override;

  std::wstring GetCaptionText() const override { return kListCaption; }
  const wchar_t* GetHelpTopic() const override { return L"Modul_Karty_kosztow"; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override;
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override;
  std::wstring GetFilterCondition() override;

  // Copies the current card to the employees chosen in the host's selection
  // list, in the card's month; the user is told how many were copied.
  // S_FALSE when the right is refused, there is no row, nothing is chosen or
  // the user does not go on.
  HRESULT OnCopyCard();
  // Copies the cards of the month chosen in the dialog to the other month.
  HRESULT OnCopyMonth();
  // Switches the host's context to the row's employee and reads the row
  // again; S_FALSE without an employee or the host's interface.
  HRESULT OnEmployeeContext();
  // The commands' states: a current row; any card at all.
  bool CanCopyCard() const;
  bool CanCopyMonth() const;

  CKartyKosztowWynagrodzenFilterDlg* Filter() const {
    return dynamic_cast<CKartyKosztowWynagrodzenFilterDlg*>(GetFilterPane());
  }

 private:
  void Tell(const std::wstring& text, const wchar_t* caption);
};

class CQVAModulKartyKosztowWynagrodzen;

class CCoKartyKosztowWynagrodzenSvc : public _Ox2ServiceImpl<CComPtxService>,
                                      public ox2::Half<CQVAModulKartyKosztowWynagrodzen> {
 public:
  CCoKartyKosztowWynagrodzenSvc();

  std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) override;
  CLSID GetServiceClassId() const override { return CLSID_CoKartyKosztowWynagrodzenSvc; }
  bool GetModuleMenu(::ui::CMenu* menu) override;
  std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const override;
};

class CQVAModulKartyKosztowWynagrodzen
    : public _Ox2QVAModul<CQVAModulKartyKosztowWynagrodzen, CCoKartyKosztowWynagrodzenSvc> {
 public:
  static const qva::Table<CQVAModulKartyKosztowWynagrodzen>& dispatch_table(std::type_identity<QVA::Modul>) {
    static const qva::Table<CQVAModulKartyKosztowWynagrodzen> table{
        qva::ModulMembers<CQVAModulKartyKosztowWynagrodzen>()};
    return table;
  }
};

using KartyKosztowWynagrodzenSvcFactory =
    _Ox2PtxClassFactory<CCoKartyKosztowWynagrodzenSvc, CQVAModulKartyKosztowWynagrodzen>;
using KartyKosztowWynagrodzenModulFactory =
    _Ox2QVAClassFactory<CCoKartyKosztowWynagrodzenSvc, CQVAModulKartyKosztowWynagrodzen>;

}  // namespace payroll::costcards
