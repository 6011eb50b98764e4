// The windows of the implementation data: the list of employees with their
// opening-balance totals, the first-payout-month window and one employee's
// opening balances.
#pragma once

#include <span>

#include "base/service/objectdlg.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

namespace vedor::payroll {

// Control ids.
constexpr UINT IDC_DW_MONTH_TEXT = 16553;
constexpr UINT IDC_DW_EDIT = 16582;    // "Popraw", also the grid's append command
constexpr UINT IDC_DW_CHANGE = 16583;  // "Zmień"
constexpr UINT IDC_DW_GRID = 16738;
constexpr UINT IDC_DPW_MONTH = 16666;
constexpr UINT IDC_DPW_YEAR = 16773;
constexpr UINT IDC_DWP_YEAR_LABEL = 16795;

// The columns of the implementation-data grid (hidden pbo_Id and
// pbo_IdPracownika, "Pracownik", the seven totals), shared with the extended
// payroll's window.
std::span<const CBroColInfo> ImplementationGridColumns();

// Opens the opening balances of the employee row id for editing in their
// window, through the object's view; S_OK after a save, S_FALSE when
// cancelled, the failure otherwise. The edit is ended either way.
HRESULT EditEmployeeOpeningBalances(IUnknown* instance, const VARIANT& rowId);

class CDaneWdrozenioweDlg : public CPtxDialog {
 public:
  CDaneWdrozenioweDlg(IUnknown* instance, ui::CWnd* parent);
  void AddFlexConstraints() override;
  const wchar_t* GetHelpTopic() const override { return L"Dane_wdrozeniowe"; }
  BOOL OnInitDialog() override;
  CBaseCnt& Container() { return cnt_; }
  void FillMonthText();

 private:
  ::ui::FlexLayout flex_;
  void OnChange();
  void OnEdit();
  com::ComPtr<IUnknown> instance_;
  CBaseCnt cnt_;
};

class CDaneWdrozenioweDPWDlg : public CPtxDialog {
 public:
  CDaneWdrozenioweDPWDlg(IUnknown* instance, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Miesiac_pierwszej_wyplaty"; }
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // The questions and the store; FALSE keeps the window open.
  BOOL BeforeUpdate() override;

 private:
  com::ComPtr<IUnknown> instance_;
  int year_ = 0, month_ = 0;
};

class CDaneWdrozeniowePracownikaDlg : public CPtxObjectDlg {
 public:
  CDaneWdrozeniowePracownikaDlg(IUnknown* object, ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Dane_wdrozeniowe_pracownika"; }
  BOOL OnInitDialog() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

 private:
  void UpdateTotal(size_t group);
};

INT_PTR RunDaneWdrozenioweDlg(IUnknown* instance, ui::CWnd* parent);
INT_PTR RunDaneWdrozenioweDPWDlg(IUnknown* instance, ui::CWnd* parent);
INT_PTR RunDaneWdrozeniowePracownikaDlg(IUnknown* object, ui::CWnd* parent);

// The texts the windows tell.
inline constexpr wchar_t kNoMonthText[] = L"<nieokreślony>";
inline constexpr wchar_t kChooseYear[] = L"Proszę wybrac rok.";
inline constexpr wchar_t kChooseMonth[] = L"Proszę wybrac miesiąc.";
inline constexpr wchar_t kStoreError[] = L"Błąd zapisu danych.";
inline constexpr wchar_t kYearChangeQuestion[] =
    L"Zmiana roku pierwszej wypłaty spowoduje wyzerowanie danych wdrożeniowych.\nCzy kontynuować?";
inline constexpr wchar_t kZulYearQuestion[] =
    L"Miesiąc pierwszej wypłaty nie należy do roku BO przeniesionego programem Zul.\nWygenerowane dane wdrożeniowe "
    L"zostaną wyzerowane.\nCzy kontynuować?";

}  // namespace vedor::payroll
