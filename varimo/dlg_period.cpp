/*
 * Builds three small modal pickers, for a month, a period and a day, each from a template made in
 * code. The constructor replaces invalid starting values, so the dialog has something to show and
 * its getters give usable values even before it runs. OnLoadData copies the members into the
 * controls. OnSaveData runs all its checks first, and changes the members only when none has
 * failed and every value could be read.
 */
#include "varimo/dlg_period.h"

#include "platform/ui/controls.h"
#include "varimo/fillers.h"

using namespace ui;

namespace {

DialogTemplate MonthTemplate() {
  DialogTemplate t;
  t.caption = L"Dowolny miesiąc";
  t.rect = {0, 0, 180, 70};
  // Each label stands just before its control, because the key marked with & in a static text
  // moves the focus to the next control that can take it. Keep the pairs together when adding
  // controls.
  t.controls = {{Kind::Static, IDC_STATIC, L"&Miesiąc:"},
                {Kind::ComboBox, CDowolnyMiesiacDlg::IDC_MIESIAC, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"&Rok:"},
                {Kind::Edit, CDowolnyMiesiacDlg::IDC_ROK, L"", WS_TABSTOP},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, IDCANCEL, L"Anuluj"}};
  return t;
}

DialogTemplate PeriodTemplate() {
  DialogTemplate t;
  t.caption = L"Dowolny okres";
  t.rect = {0, 0, 180, 70};
  t.controls = {{Kind::Static, IDC_STATIC, L"&Od:"},
                {Kind::DateEdit, CDowolnyOkresDlg::IDC_OD, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"&Do:"},
                {Kind::DateEdit, CDowolnyOkresDlg::IDC_DO, L"", WS_TABSTOP},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, IDCANCEL, L"Anuluj"}};
  return t;
}

DialogTemplate DayTemplate(std::wstring_view title) {
  DialogTemplate t;
  t.caption = std::wstring(title);
  t.rect = {0, 0, 180, 50};
  t.controls = {{Kind::Static, IDC_STATIC, L"&Dzień:"},
                {Kind::DateEdit, CDowolnaDataDlg::IDC_DATA, L"", WS_TABSTOP},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, IDCANCEL, L"Anuluj"}};
  return t;
}

}  // namespace

CDowolnyMiesiacDlg::CDowolnyMiesiacDlg(int year, int month, CWnd* parent)
    : CPtxDialog(MonthTemplate(), parent), m_nYear(year), m_nMonth(month) {
  // Year and month are replaced together: 2024 with month 13 starts at the current year and month,
  // not at the current month of 2024. The year limits repeat those of OnSaveData and must change
  // with them.
  if (year < 1900 || year > 2100 || month < 1 || month > 12) {
    CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
    m_nYear = today.GetYear();
    m_nMonth = today.GetMonth();
  }
}

void CDowolnyMiesiacDlg::OnLoadData(CPtxDataExchange& dx) {
  // The list has to be filled first, since selecting an ident in an empty list finds no item. The
  // idents are the month numbers 1 to 12.
  CB_Fill_Miesiac(dx, IDC_MIESIAC);
  DLX_CBIdent(dx, IDC_MIESIAC, static_cast<LONG>(m_nMonth));
  // Four characters are enough for every year in the accepted range.
  DLV_MaxChars(dx, IDC_ROK, 4);
  DLX_Text(dx, IDC_ROK, static_cast<LONG>(m_nYear));
}

void CDowolnyMiesiacDlg::OnSaveData(CPtxDataExchange& dx) {
  // The results are not used, so that all checks run and each bad field gets its mark at once. An
  // empty year is reported by DV_Required alone, since the range check passes empty text.
  DV_Required(dx, IDC_MIESIAC);
  DV_Required(dx, IDC_ROK);
  DV_MinMaxLong(dx, IDC_ROK, 1900, 2100);
  if (dx.HasErrors()) return;
  LONG year = 0, month = 0;
  // Both values are read into locals before either member changes, so a failed read cannot leave a
  // new year with the old month.
  if (DSX_Text(dx, IDC_ROK, year) && DSX_CBIdent(dx, IDC_MIESIAC, month)) {
    m_nYear = year;
    m_nMonth = month;
  }
}

CDowolnyOkresDlg::CDowolnyOkresDlg(const CBroOleDateTime& from, const CBroOleDateTime& to, CWnd* parent)
    : CPtxDialog(PeriodTemplate(), parent), m_dtOd(from), m_dtDo(to) {
  // Today is read once, so both defaults come from the same month even around midnight. Each date
  // is replaced on its own, and a valid one is kept; their order is checked only in OnSaveData.
  CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  if (!m_dtOd.IsValid()) m_dtOd = GetDateOnly(GDO_MONTH_FIRST, today);
  if (!m_dtDo.IsValid()) m_dtDo = GetDateOnly(GDO_MONTH_LAST, today);
}

void CDowolnyOkresDlg::OnLoadData(CPtxDataExchange& dx) {
  // Only the day is shown; the members keep any time they were given until OK replaces them.
  DLX_Text(dx, IDC_OD, com::Variant::from_date(RetDateOnly(m_dtOd)));
  DLX_Text(dx, IDC_DO, com::Variant::from_date(RetDateOnly(m_dtDo)));
}

void CDowolnyOkresDlg::OnSaveData(CPtxDataExchange& dx) {
  DV_Required(dx, IDC_OD);
  DV_Required(dx, IDC_DO);
  // An error in the order is put on the first date, IDC_OD.
  DV_DateOrder(dx, IDC_OD, IDC_DO);
  if (dx.HasErrors()) return;
  DATE from = 0, to = 0;
  if (DSX_Text(dx, IDC_OD, from) && DSX_Text(dx, IDC_DO, to)) {
    m_dtOd = from;
    m_dtDo = to;
  }
}

CDowolnaDataDlg::CDowolnaDataDlg(std::wstring_view title, const CBroOleDateTime& day, CWnd* parent)
    : CPtxDialog(DayTemplate(title), parent), m_dtData(day) {
  if (!m_dtData.IsValid()) m_dtData = CBroOleDateTime::GetCurrentDate();
}

void CDowolnaDataDlg::OnLoadData(CPtxDataExchange& dx) {
  DLX_Text(dx, IDC_DATA, com::Variant::from_date(RetDateOnly(m_dtData)));
}

void CDowolnaDataDlg::OnSaveData(CPtxDataExchange& dx) {
  DV_Required(dx, IDC_DATA);
  if (dx.HasErrors()) return;
  DATE day = 0;
  // A text that cannot be read as a date leaves the old day in place.
  if (DSX_Text(dx, IDC_DATA, day)) m_dtData = RetDateOnly(day);
}
