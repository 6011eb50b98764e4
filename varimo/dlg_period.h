// Pickers of any day, of any month and of any period.
#pragma once

#include "varimo/dates.h"
#include "varimo/dialog.h"

// Any month: a month list and a year (1900 .. 2100). A year or month that is
// not valid (-1) starts from the current month. OK stores both.
class PAVENTO_API CDowolnyMiesiacDlg : public CPtxDialog {
 public:
  static constexpr UINT IDC_MIESIAC = 2045;
  static constexpr UINT IDC_ROK = 2024;

  CDowolnyMiesiacDlg(int year = -1, int month = -1, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  int GetYear() const { return m_nYear; }
  int GetMonth() const { return m_nMonth; }

  int m_nYear;
  int m_nMonth;
};

// Any period: a first and a last day. A date that is not valid starts as the
// first (last) day of the current month. OK needs both dates and the first
// not after the last; it stores both. Cancel leaves them as they were.
class PAVENTO_API CDowolnyOkresDlg : public CPtxDialog {
 public:
  static constexpr UINT IDC_OD = 2031;
  static constexpr UINT IDC_DO = 2032;

  CDowolnyOkresDlg(const CBroOleDateTime& from, const CBroOleDateTime& to, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  const CBroOleDateTime& GetFrom() const { return m_dtOd; }
  const CBroOleDateTime& GetTo() const { return m_dtDo; }

  CBroOleDateTime m_dtOd;
  CBroOleDateTime m_dtDo;
};

// Any day, under the caller's title. A date that is not valid starts as
// today. OK needs a date and stores it without its time; Cancel leaves it as
// it was.
class PAVENTO_API CDowolnaDataDlg : public CPtxDialog {
 public:
  static constexpr UINT IDC_DATA = 2033;

  CDowolnaDataDlg(std::wstring_view title, const CBroOleDateTime& day, ui::CWnd* parent = nullptr);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  const CBroOleDateTime& GetDate() const { return m_dtData; }

  CBroOleDateTime m_dtData;
};
