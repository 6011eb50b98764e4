// The small modal dialogs with which the payouts window and the payout
// generation entry ask for a payroll list, a list template, a pay set or a
// month of summary payslips. Each only loads its choices from the host
// instance's database, checks them and hands them back; none writes.
#pragma once

#include <string>

#include "platform/com/ptr.h"
#include "platform/db/ado.h"
#include "varimo/dialog.h"

namespace payroll::payouts {

inline constexpr wchar_t kChooseList[] = L"Wybierz listę płac.";

namespace pick_ids {
inline constexpr UINT kBar = 2023, kListCombo = 2015, kPaySet = 2016, kTemplate = 2340;
inline constexpr UINT kMonth = 2428, kYear = 2024, kYearSpin = 2120, kForMonth = 2426, kMainOnly = 2427;
inline constexpr LONG kFirstYear = 1900, kLastYear = 2100;
}  // namespace pick_ids

// The common part: the host instance (held), its skin, its database.
class CPickDlgBase : public CPtxDialog {
 public:
  CPickDlgBase(ui::DialogTemplate tmpl, IUnknown* instance, const wchar_t* help, ui::CWnd* parent);

  const std::wstring& HelpTopic() const override { return help_; }

 protected:
  // The query connection of the instance's data factory.
  com::ComPtr<db::Connection> Connection() const;
  void FillLists(CPtxDataExchange& dx, LONG chosen);
  void FillPaySets(CPtxDataExchange& dx, LONG chosen);
  void FillTemplates(CPtxDataExchange& dx, LONG chosen);
  // The list of combo 2015; false (the error put on the combo) for none.
  bool ReadList(CPtxDataExchange& dx, LONG* list);

  com::ComPtr<IUnknown> instance_;

 private:
  std::wstring help_;
};

class CListaPlacWyborDlg : public CPickDlgBase {
 public:
  CListaPlacWyborDlg(IUnknown* instance, LONG list, std::wstring title, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  LONG m_nList;

 private:
  std::wstring title_;
};

class CLpZpWyborDlg : public CPickDlgBase {
 public:
  CLpZpWyborDlg(IUnknown* instance, LONG list, LONG paySet, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  LONG m_nList;
  LONG m_nPaySet;
};

class COdcinkiSumaryczneMiesiacDlg : public CPickDlgBase {
 public:
  COdcinkiSumaryczneMiesiacDlg(IUnknown* instance, std::wstring title, int month, int year, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  int m_nMonth;
  int m_nYear;
  BOOL m_bForMonth = TRUE;
  BOOL m_bMainOnly = FALSE;

 private:
  std::wstring title_;
};

class CSzablonLpWyborDlg : public CPickDlgBase {
 public:
  CSzablonLpWyborDlg(IUnknown* instance, LONG templ, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  LONG m_nTemplate;
};

class CSzablonLpZpWyborDlg : public CPickDlgBase {
 public:
  CSzablonLpZpWyborDlg(IUnknown* instance, LONG templ, LONG paySet, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  LONG m_nTemplate;
  LONG m_nPaySet;
};

// The template choice of the payout generation entry, by its two class ids
// (template; template and pay set): the dialogs above over the host object
// given. "(brak)" comes back empty.
HRESULT CreateTemplateChoice(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateTemplateAndPaySetChoice(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::payouts
