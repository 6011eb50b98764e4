/*
 * Gathers the outcomes of a payout generator run as rows of description and result, and hands them
 * to a report window. Inicjuj opens an empty recordset and has to precede the rest, because AddRow
 * fails on a closed one. DodajLP and DodajWyplate add a row for a list or a payout, and WynikLP
 * may later change the result of the latest list row. Pokaz copies the rows into a window object
 * and passes it to the installed runner.
 */
#include "payroll/generators/report.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>

#include "base/object/connection.h"
#include "base/object/rights.h"
#include "host/itf/instance.h"
#include "platform/com/datetime.h"
#include "platform/settings/settings.h"
#include "varimo/dates.h"
#include "varimo/errors.h"
#include "varimo/recordset.h"

extern char** environ;

namespace payroll::generators {

namespace {

using com::ComPtr;
using com::Variant;

// Guards the two replaceable functions below. Users copy the function under the lock and call it
// after letting go, so a long call blocks nobody and the called code may itself set a new
// function.
std::mutex seams_mutex;
ShellOpen shell_open;
std::function<void(CWyplatyGenRaportDlg&)> window_runner;

// The verb is ignored. The target goes to the tool as a single argument with no shell between, so
// spaces or quotes in it need no escaping.
void DefaultShellOpen(const std::wstring&, const std::wstring& target) {
  const std::string t = com::to_utf8(target);
  char tool[] = "xdg-open";
  std::vector<char> arg(t.begin(), t.end());
  arg.push_back('\0');
  char* argv[] = {tool, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, tool, nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    // Collects the ended child so that it does not stay a zombie; the caller waits here until the
    // tool exits.
    waitpid(pid, &status, 0);
  }
}

// The host operation whose refusal makes a payout's tax switches checked.
constexpr LONG kTaxSwitchesFunction = 184;

}  // namespace

std::wstring HelpAddress() {
  try {
    // A missing value and a settings error both end as an empty text, which OnLinkNotify takes as
    // nothing to open.
    return settings::store().get_string(settings::Root::LocalMachine, kHelpAddressKey, kHelpAddressValue).value_or(L"");
  } catch (const settings::error&) {
    return L"";
  }
}

void SetShellOpen(ShellOpen open) {
  std::lock_guard lock(seams_mutex);
  // Setting an empty function brings back DefaultShellOpen.
  shell_open = std::move(open);
}

void SetReportWindowRunner(std::function<void(CWyplatyGenRaportDlg&)> run) {
  std::lock_guard lock(seams_mutex);
  window_runner = std::move(run);
}

std::wstring DescribeFailure(HRESULT hr) {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands over the thread's error object and clears it, so a second call for the same
  // failure falls through to the general text for the code.
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    BSTR d = nullptr;
    info->GetDescription(&d);
    std::wstring text(d ? d : L"");
    SysFreeString(d);
    if (!text.empty()) return text;
  }
  return CGetErrorInfo(hr).Description();
}

// ---- the window ----

CWyplatyGenRaportDlg::CWyplatyGenRaportDlg(IUnknown* instance, db::Recordset* rows, LONG mode, DATE month)
    : instance_(instance), mode_(mode), month_(month) {
  // An empty entry takes index 0 in both lists, so data rows count from 1, as ClickCell expects.
  opis_.emplace_back();
  wynik_.emplace_back();
  if (!rows || rows->State() == db::adStateClosed) return;
  // A bookmark can be read only on a current row. It is kept so that the caller's recordset is
  // back in place after the walk.
  const Variant place = rows->RecordCount() > 0 && !rows->EndOfFile() && !rows->BOF() ? rows->Bookmark() : Variant();
  if (rows->RecordCount() > 0) rows->MoveFirst();
  for (; !rows->EndOfFile(); rows->MoveNext()) {
    const Variant o = rows->Fields()->Item(L"Opis")->Value();
    const Variant w = rows->Fields()->Item(L"Wynik")->Value();
    opis_.push_back(o.is_empty_or_null() ? L"" : o.to_wstring());
    const std::wstring text = w.is_empty_or_null() ? L"" : w.to_wstring();
    // Text before the first line break is shown and the rest becomes the link: "A\nB" shows A with
    // link B. Without a break, substr takes the whole text and the link stays empty.
    const size_t br = text.find(L'\n');
    ReportCell cell;
    cell.shown = text.substr(0, br);
    if (br != std::wstring::npos) cell.link = text.substr(br + 1);
    wynik_.push_back(cell);
  }
  if (!place.is_empty_or_null()) rows->Bookmark(place);
}

bool CWyplatyGenRaportDlg::ClickCell(LONG row, LONG column) {
  // Only the result column of a data row can be clicked. True means that the cell had a link, not
  // that anything was opened.
  if (row < 1 || row > RowCount() || column != 1) return false;
  const ReportCell& cell = Wynik(row);
  if (cell.link.empty()) return false;
  OnLinkNotify(cell.link);
  return true;
}

void CWyplatyGenRaportDlg::OnLinkNotify(const std::wstring& link) {
  if (link != kNoMainPayoutLink) return;
  const std::wstring address = HelpAddress();
  if (address.empty()) return;
  ShellOpen open;
  {
    std::lock_guard lock(seams_mutex);
    open = shell_open;
  }
  if (open) open(L"open", address);
  else DefaultShellOpen(L"open", address);
}

// ---- the report object ----

CCoWyplatyGenRaport::CCoWyplatyGenRaport() : rows_(db::Recordset::Create()) {}

HRESULT CCoWyplatyGenRaport::Inicjuj(IUnknown* instance, LONG mode, DATE month) {
  return com::guard([&]() -> HRESULT {
    instance_.reset();
    // An object that lacks IPtxInstance leaves instance_ empty.
    if (instance) instance_ = ComPtr<IUnknown>(instance).query<IPtxInstance>();
    if (rows_->State() != db::adStateClosed) rows_->Close();
    rows_ = db::Recordset::Create();
    rows_->Fields()->Append(L"Opis", db::adVarChar, 1000, 68);
    rows_->Fields()->Append(L"Wynik", db::adVarChar, 1000, 68);
    rows_->Open();
    mode_ = mode;
    month_ = month;
    // The old bookmark belongs to the recordset just replaced, so it must not outlive it.
    listRow_ = Variant();
    return S_OK;
  });
}

HRESULT CCoWyplatyGenRaport::AddRow(const std::wstring& opis, const std::wstring& wynik) {
  return com::guard([&]() -> HRESULT {
    if (rows_->State() == db::adStateClosed) return E_FAIL;
    rows_->AddNew();
    rows_->Fields()->Item(L"Opis")->Value(Variant(opis.c_str()));
    rows_->Fields()->Item(L"Wynik")->Value(Variant(wynik.c_str()));
    rows_->Update();
    return S_OK;
  });
}

HRESULT CCoWyplatyGenRaport::DodajLP(IUnknown* generator, HRESULT result) {
  // The description of a failure is taken before any call of ours replaces it.
  const std::wstring why = FAILED(result) ? DescribeFailure(result) : L"";
  if (!generator) return E_POINTER;
  ComPtr<IGeneratorWyplat_Base> base = ComPtr<IUnknown>(generator).query<IGeneratorWyplat_Base>();
  if (!base) return E_NOINTERFACE;
  BSTR number = nullptr;
  HRESULT hr = base->GetListNumber(&number);
  // The string is taken over before the check, so it is freed on the failing path too.
  com::Bstr held = com::Bstr::attach(number);
  if (FAILED(hr)) return hr;
  DATE month = 0;
  if (FAILED(hr = base->GetMonth(&month))) return hr;
  com::DateParts p;
  com::parts_from_date(month, &p);
  wchar_t opis[400];
  swprintf(opis, 400, L"Lista płac:  %ls (%ls %d)", held.view().empty() ? L"" : std::wstring(held.view()).c_str(),
           NazwaMiesiaca(p.month, 21).c_str(), p.year);
  hr = AddRow(opis, SUCCEEDED(result) ? std::wstring(L"OK") : L"Błąd: " + why);
  if (SUCCEEDED(hr)) {
    com::guard([&] {
      // The row just added is still current here, and WynikLP needs its bookmark to come back
      // after payout rows have followed.
      listRow_ = rows_->Bookmark();
      return S_OK;
    });
  }
  return hr;
}

HRESULT CCoWyplatyGenRaport::DodajWyplate(IUnknown* generator, HRESULT result) {
  const std::wstring why = FAILED(result) ? DescribeFailure(result) : L"";
  if (!generator) return E_POINTER;
  ComPtr<IGeneratorWyplat_Base> base = ComPtr<IUnknown>(generator).query<IGeneratorWyplat_Base>();
  if (!base) return E_NOINTERFACE;
  LONG source = 0, list = 0;
  DATE month = 0;
  HRESULT hr = base->get_IdBiezacegoObiektu(&source);
  if (SUCCEEDED(hr)) hr = base->get_IdListyPlac(&list);
  if (SUCCEEDED(hr)) hr = base->GetMonth(&month);
  if (FAILED(hr)) return hr;
  wchar_t text[200];
  // This text with the bare numbers, such as "dla LP:12, z idu:34", stays in use when the
  // employment's text cannot be read below.
  swprintf(text, 200, L"  - Wypłata:  dla LP:%ld, z idu:%ld", static_cast<long>(list), static_cast<long>(source));
  std::wstring opis = text;

  ComPtr<db::Connection> c = pavento::FactoryConnection(instance_.get());
  if (!c) return E_POINTER;
  // A generator with this interface reports a pay set's id as its current object, so the contract
  // is found through a subquery; for the others the id is used as the contract's own.
  const bool paySet = static_cast<bool>(ComPtr<IUnknown>(generator).query<IGeneratorWyplat_FromZP>());
  const std::wstring id = std::to_wstring(source);
  const std::wstring who =
      paySet ? L"(SELECT upz_IdUmowy FROM plb_UmowaZestaw WHERE upz_Id=" + id + L")" : id;
  {
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    hr = OpenRS(c.get(), rs.get(), L"SELECT ZatrudnienieKrotkie FROM vwPavUmowy WHERE up_Id = " + who);
    if (FAILED(hr)) return hr;
    com::guard([&] {
      const Variant v = rs->Fields()->Item(L"ZatrudnienieKrotkie")->Value();
      // No row or a null leaves the numbered text in place, so the payout is still reported.
      if (v.is_empty_or_null()) return E_FAIL;
      opis = L"  - Wypłata:  " + v.to_wstring();
      return S_OK;
    });
    SetErrorInfo(0, nullptr);  // what the swallowed read left is nobody's
  }

  std::wstring wynik;
  if (SUCCEEDED(result)) {
    wynik = L"OK";
    HRESULT allowed = S_OK;
    hr = com::guard([&] {
      // The refusal is kept apart from the guard's own result: a thrown error ends the method,
      // while a refusal only turns on the tax check.
      allowed = QueryOperationAllowed(instance_.get(), kTaxSwitchesFunction);
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    DATE from2017 = 0;
    com::date_from_parts(2017, 1, 1, 0, 0, 0, &from2017);
    // The check covers January 2017 onwards, so a payout for December 2016 gets a plain OK.
    if (FAILED(allowed) && month >= from2017) {
      ComPtr<db::Recordset> rs = db::Recordset::Create();
      rs->CursorLocation(db::adUseClient);
      hr = OpenRS(c.get(), rs.get(),
                  L"SELECT up_CzyOdliczacUlge, up_IndywidSkalaPodatk FROM plb_Umowa WHERE up_Id = " + who);
      if (FAILED(hr)) return hr;
      bool warn = false;
      hr = com::guard([&] {
        // Either condition is enough. A scale of 1 with relief 0 gives no warning; a scale of 0,
        // or relief 1 with any scale, does.
        warn = rs->Fields()->Item(L"up_IndywidSkalaPodatk")->Value().to_long() == 0 ||
               rs->Fields()->Item(L"up_CzyOdliczacUlge")->Value().to_long() != 0;
        return S_OK;
      });
      if (FAILED(hr)) return hr;
      if (warn) wynik += L" (brak aktywnych parametrów podatkowych).";
    }
  } else if (result == GEN_E_LOCKED) {
    // A locked payout gets this fixed sentence in place of the error's own description.
    wynik = L"Dane do wypłaty są zablokowane.";
  } else {
    wynik = why;
    if (result == GEN_E_NOMAINPAYOUT) wynik += kNoMainPayoutLink;
  }
  return AddRow(opis, wynik);
}

HRESULT CCoWyplatyGenRaport::WynikLP(VARIANT_BOOL saved) {
  // Nothing changes when the list was saved or when no list row has been marked since Inicjuj.
  if (saved != VARIANT_FALSE || listRow_.is_empty_or_null()) return S_OK;
  return com::guard([&]() -> HRESULT {
    const bool onRow = !rows_->EndOfFile() && !rows_->BOF();
    const Variant place = onRow ? rows_->Bookmark() : Variant();
    rows_->Bookmark(listRow_);
    // Only an OK is overwritten, so a list row that already tells of an error keeps its reason.
    if (rows_->Fields()->Item(L"Wynik")->Value().to_wstring() == L"OK") {
      rows_->Fields()->Item(L"Wynik")->Value(Variant(kListNotSaved));
      rows_->Update();
    }
    if (onRow) rows_->Bookmark(place);
    else rows_->MoveLast();
    return S_OK;
  });
}

HRESULT CCoWyplatyGenRaport::Pokaz() {
  com::guard([&] {
    // The window object lives only for this call, so the runner must be done with it before
    // returning. Failures inside the guard are not passed on, and the method returns S_OK either
    // way.
    CWyplatyGenRaportDlg dlg(instance_.get(), rows_.get(), mode_, month_);
    std::function<void(CWyplatyGenRaportDlg&)> run;
    {
      std::lock_guard lock(seams_mutex);
      run = window_runner;
    }
    if (run) run(dlg);
    return S_OK;
  });
  return S_OK;
}

HRESULT CreateWyplatyGenRaport(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoWyplatyGenRaport>(outer, riid, ppv);
}

}  // namespace payroll::generators
