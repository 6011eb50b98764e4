// CListaPlacDlg, "Dane listy płac": the window of one payroll list (template
// 2024). It edits the name, number, pay date, the two transfer dates and the
// category; it shows the list month, the approval and, for a list of income
// of another year, the income year, which it saves too (the list checks it).
//
// The pay date: moved within its own month (the same year and month as the
// stored date) it must lie in the list month's legal window; moved to another
// month it is refused in recalculation mode 1, and in mode 2 allowed after two
// questions on OK, the list then recording today as the date of the change
// and the signed-in user (host instance, IHostUserInfo slot 22) when the host
// gives one. In mode 2 an empty or invalid new date is refused like a missing
// value. The payouts are not recalculated.
//
// Ctrl+Enter in any field confirms the window like OK.
#pragma once

#include "base/service/objectdlg.h"
#include "payroll/lists/lista.h"
#include "varimo/wndtools.h"

namespace payroll::lists {

namespace listdlg {
inline constexpr UINT kDialog = 2024;
inline constexpr UINT kStrip = 2023, kMonth = 2045, kPayDateLabel = 2130, kPayDate = 2050;
inline constexpr UINT kYearLabel = 2132, kYear = 2471, kYearSpin = 2472;
inline constexpr UINT kNameLabel = 2192, kName = 2028, kNumberLabel = 2358, kNumber = 2014;
inline constexpr UINT kCategory = 2247, kContributions = 2051, kAdvances = 2052, kApproved = 2002;
inline constexpr int kMinYear = 1900, kMaxYear = 2100;
inline constexpr wchar_t kOutsideWindow[] = L"Data wypłaty musi się znajdować w okresie przewidzianym przepisami.";
inline constexpr wchar_t kOtherMonth[] = L"Nowa data wypłaty musi być z tego samego miesiąca co data oryginalna.";
inline constexpr wchar_t kFirstQuestion[] =
    L"Operacja zmiany daty wypłaty na inny miesiąc nie spowoduje przeliczenia wypłat w bieżącej liście płac.\n"
    L"Może to spowodować, że wypłaty naliczone dla jednego miesiąca (z oryginalniej daty wypłaty) nie będą "
    L"prawidłowe dla innego.\n"
    L"Mogą wystąpić różnice w uwzględnianiu kosztów uzyskania przychodów, zaliczek na podatek oraz składek ZUS.\n\n"
    L"Prawidłową metodą na zmianę daty wypłaty jest skasowanie listy płac i naliczenie jej ponownie z żądana "
    L"datą.\n\nCzy mimo to zmienić datę wypłaty?";
inline constexpr wchar_t kSecondQuestion[] = L"Czy zaniechać zmiany daty wypłaty?";
}  // namespace listdlg

class CListaPlacDlg : public CPtxObjectDlg {
 public:
  CListaPlacDlg(CCoListaPlacPQV& list, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Lista_plac"; }
  ~CListaPlacDlg() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  LONG RecalcMode() const { return mode_; }
  const WndTools::CWindowVerticallyResizer& Resizer() const { return resizer_; }
  int YearMin() const { return yearMin_; }
  int YearMax() const { return yearMax_; }

 private:
  // The stored pay date and the date of control 2050 (false when it is not a date).
  com::Variant StoredPayDate();
  bool TypedPayDate(CPtxDataExchange& dx, com::Variant* date);
  bool IncomeOfAnotherYear();

  CCoListaPlacPQV& list_;
  WndTools::CWindowVerticallyResizer resizer_;
  LONG mode_ = 1;
  int yearMin_ = 0, yearMax_ = 0;
};

}  // namespace payroll::lists
