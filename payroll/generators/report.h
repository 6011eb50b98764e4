// The generation report CCoWyplatyGenRaport: one row per payroll list and per
// payout of a generation run (Opis, Wynik), shown after the run in the
// modal, read-only window CWyplatyGenRaportDlg, here a headless model: its
// grid keeps per row the text shown (the result up to its first line break)
// and the link (the text after it); a click on a link cell "Brak wypłaty
// głownej" opens the configured help page through the shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/itf/instance.h"
#include "payroll/generators/faces.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

namespace payroll::generators {

// The list row of a list none of whose payouts was saved.
inline constexpr const wchar_t* kListNotSaved =
    L"Błąd: lista płac nie została zapisana, ponieważ nie naliczono żadnej wypłaty.";
inline constexpr const wchar_t* kNoMainPayoutLink = L"Brak wypłaty głownej";
// The machine setting with the address of the link's help page; empty when
// it is not set (the link then opens nothing).
inline constexpr const wchar_t* kHelpAddressKey = L"SOFTWARE\\Pavento\\Help";
inline constexpr const wchar_t* kHelpAddressValue = L"AdresPomocyBrakWyplatyGlownej";
std::wstring HelpAddress();

// The shell's "open" of a document or address (normal window); by default
// xdg-open, run without a shell. A test puts its recorder; {} the default.
using ShellOpen = std::function<void(const std::wstring& verb, const std::wstring& target)>;
void SetShellOpen(ShellOpen open);

struct ReportCell {
  std::wstring shown;  // up to the first line break
  std::wstring link;   // after it; empty: no link
};

class CWyplatyGenRaportDlg {
 public:
  static constexpr LONG kDialogId = 16677;
  static constexpr LONG kNotifyLink = -5071;
  CWyplatyGenRaportDlg(IUnknown* instance, db::Recordset* rows, LONG mode, DATE month);

  const wchar_t* Caption() const { return L"Raport z naliczania wypłat"; }
  const wchar_t* Title() const { return L"Raport z generowania wypłat"; }
  const wchar_t* HelpTopic() const { return L"G_LP_Wyplaty_raport"; }
  const wchar_t* ProfileSection() const { return L"CWyplatyGenRaportDlg"; }
  LONG Mode() const { return mode_; }
  DATE Month() const { return month_; }
  // The grid's rows (row 0 the header: empty), columns "Opis" and "Wynik".
  const std::vector<std::wstring>& Columns() const { return columns_; }
  LONG RowCount() const { return static_cast<LONG>(opis_.size()) - 1; }
  const std::wstring& Opis(LONG row) const { return opis_.at(static_cast<size_t>(row)); }
  const ReportCell& Wynik(LONG row) const { return wynik_.at(static_cast<size_t>(row)); }
  // A left click on a cell (column 0 Opis, 1 Wynik): a link cell raises the
  // link notification; true when it did.
  bool ClickCell(LONG row, LONG column);
  // The notification of a link: opens the help page for "Brak wypłaty głownej".
  void OnLinkNotify(const std::wstring& link);
  // "Zamknij"
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }

 private:
  com::ComPtr<IUnknown> instance_;
  LONG mode_;
  DATE month_;
  std::vector<std::wstring> columns_{L"Opis", L"Wynik"};
  std::vector<std::wstring> opis_;
  std::vector<ReportCell> wynik_;
  bool closed_ = false;
};

// What runs the window modally; by default nothing (a process without a
// user interface). A test or a front end puts its own; {} the default.
void SetReportWindowRunner(std::function<void(CWyplatyGenRaportDlg&)> run);

class CCoWyplatyGenRaport : public com::Object<IWyplatyGenRaport> {
 public:
  CCoWyplatyGenRaport();
  HRESULT Inicjuj(IUnknown* instance, LONG mode, DATE month) override;
  HRESULT DodajLP(IUnknown* generator, HRESULT hr) override;
  HRESULT DodajWyplate(IUnknown* generator, HRESULT hr) override;
  HRESULT Pokaz() override;
  HRESULT WynikLP(VARIANT_BOOL saved) override;

  // The rows as recorded, for the command line and tests.
  db::Recordset* Rows() const { return rows_.get(); }
  LONG Mode() const { return mode_; }
  DATE Month() const { return month_; }

 private:
  HRESULT AddRow(const std::wstring& opis, const std::wstring& wynik);
  com::ComPtr<IPtxInstance> instance_;
  com::ComPtr<db::Recordset> rows_;
  LONG mode_ = 0;
  DATE month_ = 0;
  com::Variant listRow_;  // bookmark of the last list row
};

HRESULT CreateWyplatyGenRaport(IUnknown* outer, REFIID riid, void** ppv);

// The description of a failure: the thread's error information when the
// failing object left one, else the shared message text of the code.
std::wstring DescribeFailure(HRESULT hr);

}  // namespace payroll::generators
