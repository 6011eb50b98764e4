// Saved window and grid states over any bytes: every list window's filter
// panel reading its state as the list window hands it over (the state
// version, the panel's part, then the grids' active filters as counted
// texts), the panel's condition and text made from what it read; the dialog
// configurations of the contract pay-set selection list and of "Dodaj
// specjalnie"; a grid configuration's four settings. The first byte chooses
// the reader, the rest is the stream. Each refuses bad bytes (a com_error,
// as the list window's restore catches, or its own refusal); one that reads
// a state writes it again and reads it back to the same.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/service/filterpanel.h"
#include "base/service/statedate.h"
#include "nimbex/sms/lists/lists.h"
#include "nimbex/ui/lists/lists.h"
#include "payroll/bills/billfilter.h"
#include "payroll/costcards/listsvc.h"
#include "payroll/editor/dialogs.h"
#include "payroll/lists/listsvc.h"
#include "payroll/lists/umowazplookup.h"
#include "payroll/payouts/payouts.h"
#include "payroll/ui/listsvc.h"
#include "place/payroll/bills_view.h"
#include "place/payroll/contract_lists.h"
#include "place/payroll/payouts_svc.h"
#include "platform/com/error.h"
#include "platform/com/fuzzing.h"
#include "platform/com/stream_bytes.h"
#include "varimo/dlg_cfg.h"
#include "varimo/grid_custcfg.h"

using com::ComPtr;

namespace {

ComPtr<IStream> stream_of(const uint8_t* data, size_t size) {
  return com::stream_of_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The whole content; the stream is left at its start.
std::string bytes_of(IStream* s) {
  std::string out = com::stream_bytes(s);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  return out;
}

// The filter panels of the list windows, made as their windows make them.
using Make = std::function<std::unique_ptr<CPtxFilterDlg>()>;
const std::vector<Make>& panels() {
  static const std::vector<Make> all = {
      [] { return std::make_unique<payroll::lists::CSzablonyFilterWnd>(nullptr); },
      [] { return std::make_unique<payroll::payouts::CWyplatyQvSvcFilter>(nullptr); },
      [] { return std::make_unique<payroll::ui::CSkladnikiPlacoweSvcViewFilter>(nullptr); },
      [] { return std::make_unique<payroll::costcards::CKartyKosztowWynagrodzenFilterDlg>(nullptr); },
      [] { return std::make_unique<payroll::bills::CRachDoUCPFiltrWnd>(nullptr); },
      [] { return std::make_unique<vedor::payroll::CContractFilterDlg>(false, nullptr); },
      [] { return std::make_unique<vedor::payroll::CContractFilterDlg>(true, nullptr); },
      [] { return std::make_unique<vedor::payroll::CWyplatyFilterDlg>(nullptr); },
      [] { return std::make_unique<vedor::payroll::CRachunkiFilterDlg>(nullptr); },
      [] { return std::make_unique<nimbex::CReceivedFilterDlg>(nullptr); },
      [] { return std::make_unique<nimbex::CSendFilterDlg>(nullptr); },
      [] { return std::make_unique<nimbex::CSMSTemplatesFilterDlg>(nullptr); },
      [] { return std::make_unique<nimbex::CSmsMessagesFilterDlg>(nimbex::SmsList::kDrafts, nullptr); },
      [] { return std::make_unique<nimbex::CSmsMessagesFilterDlg>(nimbex::SmsList::kSent, nullptr); },
  };
  return all;
}
constexpr int kDialogs = 2, kGridSettings = 4;

// What a panel makes of its state: its condition and its text (a com_error
// of a panel that asks its host counts as made).
std::wstring made_of(CPtxFilterDlg& panel) {
  try {
    return panel.BuildFilterSql() + L"\n" + panel.GetFilterText();
  } catch (const com::com_error&) {
    return L"<error>";
  }
}

// The list window's restore: the version, the panel's part, then the
// active filters of the grids (name and condition texts) until the end.
void list_window_state(const Make& make, const uint8_t* data, size_t size) {
  auto panel = make();
  ComPtr<IStream> s = stream_of(data, size);
  LONG version = 0;
  try {
    version = ReadStateLong(s.get());
    panel->LoadFilterState(s.get(), version);
    for (int i = 0; i < 8; ++i) {
      const std::wstring text = ReadStateText(s.get());
      // A text read is written and read back as it was.
      ComPtr<IStream> t = stream_of(nullptr, 0);
      WriteStateText(t.get(), text);
      t->Seek(0, STREAM_SEEK_SET, nullptr);
      if (ReadStateText(t.get()) != text) fuzzing::broken("a state text reads back otherwise");
    }
  } catch (const com::com_error&) {
  }
  com::take_error_description();
  const std::wstring made = made_of(*panel);
  // What the panel holds, saved and read by a panel of its kind, makes the same.
  ComPtr<IStream> again = stream_of(nullptr, 0);
  try {
    WriteStateLong(again.get(), version);
    panel->SaveFilterState(again.get());
  } catch (const com::com_error&) {
    return;
  }
  again->Seek(0, STREAM_SEEK_SET, nullptr);
  auto second = make();
  try {
    second->LoadFilterState(again.get(), ReadStateLong(again.get()));
  } catch (const com::com_error&) {
    fuzzing::broken("a saved filter state does not read");
  }
  com::take_error_description();
  if (made_of(*second) != made)
    fuzzing::broken("a saved filter state reads otherwise: " + com::to_utf8(made) + " | " + com::to_utf8(made_of(*second)));
}

void dialog_state(int which, const uint8_t* data, size_t size) {
  if (which == 0) {
    // The contract pay-set selection list: the stored version's prefix,
    // then its period and kind, as the dialog library hands it over.
    CDlgCfgStream head(std::vector<uint8_t>(data, data + size));
    LONG version = 0;
    if (!head.ReadLong(version)) return;
    CDlgCfgStream in(std::vector<uint8_t>(data + 4, data + size));
    in.SetVersion(version);
    payroll::lists::CUmowaZpLookupDlg dlg(nullptr, nullptr);
    dlg.LoadDlgCfg(static_cast<CDlgCfgStream&>(in));
    in = CDlgCfgStream(std::vector<uint8_t>(data + 4, data + size));
    if (!dlg.LoadDlgCfg(in, version)) return;
    try {
      (void)dlg.GetExtraCondition();
    } catch (const com::com_error&) {
    }
    CDlgCfgStream out;
    dlg.SaveDlgCfg(out);
    CDlgCfgStream back(out.Bytes());
    payroll::lists::CUmowaZpLookupDlg second(nullptr, nullptr);
    if (!second.LoadDlgCfg(back, version)) fuzzing::broken("a saved selection-list choice does not read");
    com::take_error_description();
    return;
  }
  using Dlg = payroll::editor::CWyplata2Dlg_DodajSkladnikSpecjalnie;
  CDlgCfgStream in(std::vector<uint8_t>(data, data + size));
  Dlg::Choice c;
  if (!Dlg::ReadChoice(in, c)) return;
  if (c.ticked.size() * 4 + 20 != size) fuzzing::broken("a remembered choice of another length was read");
}

void grid_settings(int which, const uint8_t* data, size_t size) {
  CMapCustGridCfg cfg;
  ComPtr<IStream> s = stream_of(data, size);
  HRESULT hr = E_FAIL;
  switch (which) {
    case 0: hr = cfg.LoadTableInfo(s.get()); break;
    case 1: hr = cfg.LoadListInfo(s.get()); break;
    case 2: hr = cfg.LoadColInfo(s.get()); break;
    default: hr = cfg.LoadColVisibility(s.get()); break;
  }
  com::take_error_description();
  if (hr != S_OK || which == 3) return;
  ComPtr<IStream> again = stream_of(nullptr, 0);
  switch (which) {
    case 0: hr = cfg.SaveTableInfo(again.get()); break;
    case 1: hr = cfg.SaveListInfo(again.get()); break;
    default: hr = cfg.SaveColInfo(again.get()); break;
  }
  if (hr != S_OK) fuzzing::broken("grid settings that read do not save");
  const std::string first = bytes_of(again.get());
  CMapCustGridCfg second;
  switch (which) {
    case 0: hr = second.LoadTableInfo(again.get()); break;
    case 1: hr = second.LoadListInfo(again.get()); break;
    default: hr = second.LoadColInfo(again.get()); break;
  }
  if (hr != S_OK) fuzzing::broken("saved grid settings do not read");
  ComPtr<IStream> third = stream_of(nullptr, 0);
  switch (which) {
    case 0: second.SaveTableInfo(third.get()); break;
    case 1: second.SaveListInfo(third.get()); break;
    default: second.SaveColInfo(third.get()); break;
  }
  if (bytes_of(third.get()) != first) fuzzing::broken("saved grid settings read otherwise");
}

void add(std::vector<std::string>& out, int which, IStream* s) { out.push_back(char(which) + bytes_of(s)); }

// States the windows' tests save: each panel's defaults, then dated and
// flagged states; the dialogs' choices; grid settings.
std::vector<std::string> seeds() {
  std::vector<std::string> out;
  const int n = static_cast<int>(panels().size());
  for (int i = 0; i < n; ++i) {
    for (LONG version : {0, 1, 2, 5}) {
      auto panel = panels()[i]();
      ComPtr<IStream> s = stream_of(nullptr, 0);
      try {
        WriteStateLong(s.get(), version);
        panel->SaveFilterState(s.get());
        WriteStateText(s.get(), L"Moje \"filtry\" Łódź");
        WriteStateText(s.get(), L"kh_Id > 0");
      } catch (const com::com_error&) {
      }
      add(out, i, s.get());
    }
  }
  {
    payroll::lists::CUmowaZpLookupDlg dlg(nullptr, nullptr);
    CDlgCfgStream s;
    s.WriteLong(payroll::lists::umowazp::kCfgVersion);
    dlg.SaveDlgCfg(s);
    std::string b(s.Bytes().begin(), s.Bytes().end());
    out.push_back(char(n) + b);
  }
  {
    CDlgCfgStream s;
    s.WriteLong(12);
    s.WriteCy(CY{1234500}, 0);
    s.WriteLong(2);
    s.WriteLong(5);
    s.WriteLong(7);
    out.push_back(char(n + 1) + std::string(s.Bytes().begin(), s.Bytes().end()));
  }
  {
    const CBroTableInfo tables[] = {
        {0, 0, 0, L"Otrzymane", L"sy_SyncReceived", L"syr_Id", nullptr, L"syr_PackageType IN (0, 4)", 0, 0, nullptr},
        {1, 0, 0, L"Obiekt", L"qv__Obiekt", L"qvo_Id", L"syr_Type", nullptr, 1, 0, nullptr}};
    CMapCustGridCfg cfg;
    cfg.SetTables(tables);
    for (int w = 0; w < kGridSettings; ++w) {
      ComPtr<IStream> s = stream_of(nullptr, 0);
      switch (w) {
        case 0: cfg.SaveTableInfo(s.get()); break;
        case 1: cfg.SaveListInfo(s.get()); break;
        case 2: cfg.SaveColInfo(s.get()); break;
        default: cfg.SaveColVisibility(s.get()); break;
      }
      add(out, n + kDialogs + w, s.get());
    }
  }
  return out;
}

}  // namespace

PAVENTO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int n = static_cast<int>(panels().size());
  const int which = data[0] % (n + kDialogs + kGridSettings);
  if (which < n) list_window_state(panels()[which], data + 1, size - 1);
  else if (which < n + kDialogs) dialog_state(which - n, data + 1, size - 1);
  else grid_settings(which - n - kDialogs, data + 1, size - 1);
  return 0;
}
