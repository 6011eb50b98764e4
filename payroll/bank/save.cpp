#include <set>
#include <string>
#include <vector>

#include "base/object/connection.h"
#include "host/itf/instance.h"
#include "host/cashdoc.h"
#include "host/itf/item.h"
#include "host/itf/transfer.h"
#include "payroll/bank/group_filter.h"
#include "payroll/bank/positions.h"
#include "payroll/bills/faces.h"
#include "payroll/components/faces.h"
#include "payroll/payout/faces.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/db/transaction.h"
#include "platform/ui/controls.h"
#include "schema/procedures.h"
#include "varimo/errors.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"

namespace payroll::bank {

using com::ComPtr;
using com::Variant;

namespace {

Variant RunCol(db::Recordset* rs, const wchar_t* name) { return rs->Fields()->Item(name)->Value(); }
LONG RunLong(db::Recordset* rs, const wchar_t* name) {
  const Variant v = RunCol(rs, name);
  return v.is_empty_or_null() ? 0 : v.to_long();
}
std::wstring RunStr(db::Recordset* rs, const wchar_t* name) {
  const Variant v = RunCol(rs, name);
  return v.vt == VT_BSTR ? v.to_wstring() : std::wstring();
}
bool IsTrue(const Variant& v) { return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE; }


std::wstring Trimmed(std::wstring text) {
  const auto first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  const auto last = text.find_last_not_of(L" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Runs fn inside a transaction of the connection: committed when it
// succeeds, rolled back when it fails or throws. Inside a transaction the
// caller holds, fn joins it and the caller decides.
template <class F>
HRESULT InTransaction(db::Connection* c, F&& fn) {
  if (c->InTransaction()) return fn();
  c->BeginTrans();
  HRESULT hr = E_FAIL;
  try {
    hr = fn();
  } catch (...) {
    c->RollbackTrans();
    throw;
  }
  if (FAILED(hr)) c->RollbackTrans();
  else c->CommitTrans();
  return hr;
}

}  // namespace

// A selected working row as the run hands it over.
struct CDopisywanieOperBankDlg::RunRow {
  LONG number = 0;  // the row's place in the grid, from 1
  LONG group = 0, adrhId = 0, kind = 0, payee = 0, adrId = 0, rbId = 0, rbhId = 0;
  CY amount{};
  std::wstring title, account, name;
};

HRESULT GetCompanyTransferData(IUnknown* instance, std::wstring& text) {
  text.clear();
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(instance, pavento::ConnectionKind::kWrite);
    ComPtr<db::Recordset> rs;
    const HRESULT hr = OpenRS(c.get(), rs.put(),
                              L"SELECT adr_NazwaPelna + ' '+adr_Adres+' '+adr_Kod+' '+adr_Miejscowosc FROM adr__Ewid "
                              L"WHERE adr_TypAdresu = 8",
                              {});
    if (FAILED(hr)) return hr;
    if (!rs || rs->EndOfFile()) return S_FALSE;
    const Variant v = rs->Fields()->Item(LONG{0})->Value();
    if (v.vt == VT_BSTR) text = v.to_wstring();
    return S_OK;
  });
}

HRESULT GetHistoricalAddressData(db::Connection* connection, LONG adrhId, std::wstring& text) {
  text.clear();
  return com::guard([&]() -> HRESULT {
    schema::register_procedures();
    ComPtr<db::Command> cmd = db::Command::Create();
    cmd->ActiveConnection(connection);
    cmd->CommandText(L"spAdr_DaneHistoryczne");
    cmd->CommandType(db::adCmdStoredProc);
    cmd->Parameters()->Append(
        cmd->CreateParameter(L"IdAdresu", db::adInteger, db::adParamInput, 4, Variant(int32_t{adrhId})));
    cmd->Parameters()->Append(cmd->CreateParameter(L"Dane", db::adVarChar, db::adParamOutput, 100, Variant()));
    cmd->Execute(nullptr, db::adExecuteNoRecords);
    const Variant v = cmd->Parameters()->Item(L"Dane")->Value();
    if (v.vt == VT_BSTR) text = v.to_wstring();
    return S_OK;
  });
}

HRESULT CDopisywanieOperBankDlg::GetAccountNumber(LONG accountId, std::wstring& number) {
  number.clear();
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    const HRESULT hr =
        OpenRS(Connection().get(), rs.put(),
               L"SELECT rb_Numer,rb_Bank,rb_IdWaluty FROM rb__RachBankowy WHERE rb_Id=?", {Variant(int32_t{accountId})});
    if (FAILED(hr)) return hr;
    if (!rs || rs->EndOfFile())
      return com::set_error_info(E_FAIL, L"Nie znaleziono rachunku bankowego o identyfikatorze " +
                                             std::to_wstring(accountId) + L".", IID_NULL);
    number = RunStr(rs.get(), L"rb_Numer");
    return S_OK;
  });
}

HRESULT CDopisywanieOperBankDlg::MarkGroupSources(bool billSource, LONG mode, LONG group) {
  struct Member {
    LONG component = -1, object = 0;
    bool bill = false;
  };
  std::vector<Member> sources;
  db::Recordset* m = members_.get();
  HRESULT hr = com::guard([&]() -> HRESULT {
    if (m->State() == 0) return com::set_error_info(E_FAIL, L"Brak pozycji grupy do oznaczenia.", IID_NULL);
    auto source = [&](const Variant& kind, LONG component, LONG object) {
      Member s;
      s.component = component;
      s.object = object;
      if (selectionWay_ == 1)
        s.bill = kind.vt == VT_BOOL && kind.boolVal == VARIANT_FALSE;
      else
        s.bill = billSource;
      // A component row is marked through its payout; IdPozycji names the row.
      if (!s.bill && s.component >= 0) s.object = s.component, s.component = object;
      sources.push_back(s);
    };
    if (inRun_) {
      if (!runMembers_) {
        // Every member once, as the group filter would show them.
        std::map<LONG, std::vector<GroupMember>> all;
        m->Filter(Variant(L""));
        if (!(m->BOF() && m->EndOfFile()))
          for (m->MoveFirst(); !m->EndOfFile(); m->MoveNext()) {
            const Variant id = RunCol(m, L"IdGrupy");
            if (id.is_empty_or_null()) continue;
            all[id.to_long()].push_back(
                {RunCol(m, L"WyplataTyp"), RunLong(m, L"IdPozycjiDlaSkladnikaInst"), RunLong(m, L"IdObiektu")});
          }
        m->Filter(Variant(L""));
        runMembers_ = std::move(all);
      }
      auto it = runMembers_->find(group);
      if (it == runMembers_->end()) return com::set_error_info(E_FAIL, L"Brak pozycji grupy do oznaczenia.", IID_NULL);
      for (const GroupMember& g : it->second) source(g.kind, g.component, g.object);
      return S_OK;
    }
    GroupFilter filter(m, group);
    if (m->EndOfFile()) return com::set_error_info(E_FAIL, L"Brak pozycji grupy do oznaczenia.", IID_NULL);
    for (m->MoveFirst(); !m->EndOfFile(); m->MoveNext())
      source(RunCol(m, L"WyplataTyp"), RunLong(m, L"IdPozycjiDlaSkladnikaInst"), RunLong(m, L"IdObiektu"));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  for (const Member& s : sources) {
    ComPtr<IPtxItem> item;
    hr = CoCreateInstance(s.bill ? bills::CLSID_CoRachunekDoUmowyCPPQV : ::payout::CLSID_CoWyplataPQV, nullptr, CLSCTX_ALL, IID_IPtxItem,
                          item.put_void());
    if (FAILED(hr)) return hr;
    // The caller's transaction holds the marks with the document.
    item->SetOwnTransaction(0);
    hr = item->Load(instance_.get(), Variant(int32_t{s.object}));
    if (FAILED(hr)) return hr;
    if (s.bill) {
      auto bill = item.query<IRachunekDoUmowyCPPQV>();
      if (!bill) return E_NOINTERFACE;
      hr = bill->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(mode);
    } else {
      auto payout = item.query<IWyplataPQV>();
      if (!payout) return E_NOINTERFACE;
      hr = payout->set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(mode, s.component);
      if (SUCCEEDED(hr)) hr = payout->put_NieZmieniajStatusuKsiegowego(VARIANT_TRUE);
    }
    if (FAILED(hr)) return hr;
    hr = item->Edit();
    if (FAILED(hr)) return hr;
    hr = item->Validate();
    if (SUCCEEDED(hr)) hr = item->Save();
    item->CancelEdit();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

std::wstring CDopisywanieOperBankDlg::ShowSaveSummary(LONG done, LONG selected, LONG mode, HRESULT last,
                                                      IUnknown* lastDocument) {
  std::wstring caption, text;
  if (selected == 0) {
    caption = mode == kModeTransfers ? L"Drukowanie" : L"Zapisywanie";
    text = L"Nie wybrano żadnej pozycji.";
  } else if (selected == 1 && done == 0) {
    caption = L"Błąd";
    if (lastDocument) text = Trimmed(CGetErrorInfo(last, lastDocument, IID_IPtxItem).Description());
  } else {
    caption = mode == kModeTransfers ? L"Drukowanie zakończone" : L"Zapisywanie zakończone";
    text = CountText(done, selected, mode);
  }
  ShowRunMessage(caption, text);
  return text;
}

std::wstring CDopisywanieOperBankDlg::CountText(LONG done, LONG selected, LONG mode) {
  return std::wstring(mode == kModeTransfers ? L"Liczba wydrukowanych pozycji: " : L"Liczba zapisanych pozycji: ") +
         std::to_wstring(done) + L" z " + std::to_wstring(selected);
}

void CDopisywanieOperBankDlg::ShowRunMessage(const std::wstring& caption, const std::wstring& text) {
  lastRun_.caption = caption;
  lastRun_.message = text;
  if (auto host = com::ComPtr<IUnknown>(instance_).query<IPtxInstance>())
    host->ShowMessage(com::Bstr(caption).get(), com::Bstr(text).get(), nullptr);
}

HRESULT CDopisywanieOperBankDlg::StopRun(HRESULT hr, LONG done, LONG selected) {
  std::wstring text = Trimmed(com::take_error_description());
  if (text.empty()) text = Trimmed(CGetErrorInfo(hr).Description());
  if (!text.empty()) text += L"\n";
  text += CountText(done, selected, mode_);
  ShowRunMessage(L"Błąd", text);
  lastRun_.result = hr;
  return hr;
}

void CDopisywanieOperBankDlg::FlagDone(const std::vector<LONG>& groups) {
  if (groups.empty()) return;
  db::Recordset* w = working_.get();
  db::Recordset* m = members_.get();
  CRecordsetBookmark keepWorking(w);
  com::guard([&]() -> HRESULT {
    // One pass over each recordset: the first working row of each group,
    // every member row of the groups.
    std::set<LONG> left(groups.begin(), groups.end());
    const std::set<LONG> done = left;
    auto flag = [&](db::Recordset* rs) {
      rs->Fields()->Item(L"Wybrany")->Value(Variant(false));
      rs->Fields()->Item(SettledField(mode_))->Value(Variant(true));
      rs->Update();
    };
    if (w->State() != 0 && !(w->BOF() && w->EndOfFile()))
      for (w->MoveFirst(); !w->EndOfFile() && !left.empty(); w->MoveNext()) {
        const Variant id = RunCol(w, L"IdPozycji");
        if (!id.is_empty_or_null() && left.erase(id.to_long())) flag(w);
      }
    if (m->State() == 0 || left.size() == done.size()) return S_OK;
    m->Filter(Variant(L""));
    if (!(m->BOF() && m->EndOfFile()))
      for (m->MoveFirst(); !m->EndOfFile(); m->MoveNext()) {
        const Variant id = RunCol(m, L"IdGrupy");
        if (!id.is_empty_or_null() && done.count(id.to_long()) && !left.count(id.to_long())) flag(m);
      }
    m->Filter(Variant(L""));
    return S_OK;
  });
  UpdateSelectedTotal();
}

HRESULT CDopisywanieOperBankDlg::SavePositions() {
  // The members are read once for the run and forgotten after it.
  struct RunScope {
    CDopisywanieOperBankDlg& d;
    explicit RunScope(CDopisywanieOperBankDlg& dlg) : d(dlg) { d.inRun_ = true, d.runMembers_.reset(); }
    ~RunScope() { d.inRun_ = false, d.runMembers_.reset(); }
  } scope(*this);
  lastRun_ = {};
  // The selected rows, read first: the run changes the working rows after.
  std::vector<RunRow> rows;
  HRESULT hr = com::guard([&]() -> HRESULT {
    db::Recordset* w = working_.get();
    CRecordsetBookmark keep(w);
    if (w->State() == 0 || w->RecordCount() == 0) return S_OK;
    LONG number = 0;
    for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext()) {
      ++number;
      if (!IsTrue(RunCol(w, L"Wybrany"))) continue;
      RunRow r;
      r.number = number;
      r.group = RunLong(w, L"IdPozycji");
      r.adrhId = RunLong(w, L"adrh_Id");
      const Variant amount = RunCol(w, L"Kwota");
      if (!amount.is_empty_or_null()) r.amount = amount.to_cy();
      r.title = RunStr(w, L"Tytulem");
      r.account = RunStr(w, L"rb_Numer");
      r.name = RunStr(w, L"Pracownik");
      r.kind = RunLong(w, L"Typ");
      r.payee = RunLong(w, L"pr_Id");
      r.adrId = RunLong(w, L"adr_Id");
      r.rbId = RunLong(w, L"rb_Id");
      r.rbhId = RunLong(w, L"rbh_Id");
      rows.push_back(std::move(r));
    }
    return S_OK;
  });
  if (FAILED(hr)) return lastRun_.result = hr;
  const LONG selected = static_cast<LONG>(rows.size());
  lastRun_.selected = selected;
  // The transfer printer, made in every mode: without it nothing is done,
  // and the window tells so.
  ComPtr<IHostBankTransfer> printer;
  hr = CoCreateInstance(CLSID_HostBankTransfer, nullptr, CLSCTX_ALL, iid_of<IHostBankTransfer>(), printer.put_void());
  if (FAILED(hr)) return StopRun(hr, 0, selected);
  if (selected == 0) {
    ShowSaveSummary(0, 0, mode_, S_OK, nullptr);
    return S_OK;
  }
  if (mode_ != kModeTransfers) return SaveDocuments(rows);
  return PrintTransfers(printer.get(), rows);
}

// Mode 4. Each row's sources are marked in a savepoint of one transaction
// and only a row whose marks held is handed to the printout; the marks are
// committed once the printout and its file were made, so that a transfer is
// printed exactly when its sources are marked. A row that fails is left out
// and named; a rerun does the rows left.
HRESULT CDopisywanieOperBankDlg::PrintTransfers(IHostBankTransfer* printer, const std::vector<RunRow>& rows) {
  const LONG selected = static_cast<LONG>(rows.size());
  HRESULT hr = com::guard([&]() -> HRESULT {
    HRESULT r = printer->PutDataProvider(instance_.get());
    if (SUCCEEDED(r)) r = printer->StartPrintout();
    return r;
  });
  if (FAILED(hr)) return StopRun(hr, 0, selected);
  std::wstring payer, payerAccount;
  GetCompanyTransferData(instance_.get(), payer);
  hr = GetAccountNumber(accountId_, payerAccount);
  if (FAILED(hr)) return StopRun(hr, 0, selected);

  ComPtr<db::Connection> query, write;
  hr = com::guard([&]() -> HRESULT {
    query = Connection();
    write = pavento::RequireFactoryConnection(instance_.get(), pavento::ConnectionKind::kWrite);
    return S_OK;
  });
  if (FAILED(hr)) return StopRun(hr, 0, selected);

  struct Failed {
    const RunRow* row;
    HRESULT hr;
    std::wstring text;
  };
  std::vector<LONG> done;
  std::vector<const RunRow*> printed;
  std::vector<Failed> failed;
  hr = com::guard([&]() -> HRESULT {
    db::TransactionScope run(*write);
    for (const RunRow& r : rows) {
      HRESULT rowResult = S_OK;
      {
        db::TransactionScope row(*write);
        rowResult = com::guard([&]() -> HRESULT { return MarkGroupSources(rowKind_ == 1, mode_, r.group); });
        if (SUCCEEDED(rowResult)) {
          std::wstring payee;
          GetHistoricalAddressData(query.get(), r.adrhId, payee);
          rowResult = printer->AddTransfer(com::Bstr(payee).get(), com::Bstr(r.account).get(), L"P", L"PLN", r.amount,
                                           com::Bstr(payerAccount).get(), com::Bstr(payer).get(),
                                           com::Bstr(r.title).get(), runDate_, 0);
        }
        if (SUCCEEDED(rowResult)) row.Commit();
      }
      if (SUCCEEDED(rowResult)) {
        done.push_back(r.group);
        printed.push_back(&r);
        continue;
      }
      std::wstring text = Trimmed(com::take_error_description());
      if (text.empty()) text = Trimmed(CGetErrorInfo(rowResult).Description());
      failed.push_back({&r, rowResult, std::move(text)});
    }
    // Nothing marked: no printout and no file.
    if (done.empty()) return S_OK;
    const HRESULT printedAll = printer->PrintAll();
    if (FAILED(printedAll)) {
      done.clear();
      return printedAll;
    }
    run.Commit();
    return S_OK;
  });
  if (FAILED(hr)) return StopRun(hr, 0, selected);
  FlagDone(done);
  lastRun_.done = static_cast<LONG>(done.size());
  if (failed.empty()) {
    ShowSaveSummary(lastRun_.done, selected, mode_, S_OK, nullptr);
    return S_OK;
  }
  // Which rows were printed and which not, and why.
  std::wstring text;
  for (const Failed& f : failed)
    text += L"Nie wydrukowano pozycji " + std::to_wstring(f.row->number) + L" (" + f.row->name + L", " +
            ::ui::CCurrencyEdit::Format(f.row->amount, 2) + L" zł)" + (f.text.empty() ? L"" : L": " + f.text) + L"\n";
  if (!printed.empty()) {
    text += L"Wydrukowano pozycje: ";
    for (size_t i = 0; i < printed.size(); ++i) text += (i ? L", " : L"") + std::to_wstring(printed[i]->number);
    text += L".\n";
  }
  text += CountText(lastRun_.done, selected, mode_);
  ShowRunMessage(L"Błąd", text);
  return lastRun_.result = failed.back().hr;
}

}  // namespace payroll::bank

namespace payroll::bank {

HRESULT CDopisywanieOperBankDlg::PrepareCashDocumentPrinter(ComPtr<IHostPrintComponent>& print) {
  print.reset();
  ComPtr<IHostPrintComponent> made;
  HRESULT hr = CoCreateInstance(components::CLSID_HostPrint, nullptr, CLSCTX_ALL, iid_of<IHostPrintComponent>(), made.put_void());
  if (FAILED(hr)) return hr;
  OleRun(made.get());
  hr = com::guard([&]() -> HRESULT {
    HRESULT r = made->SetDataFactory(instance_.get());
    if (SUCCEEDED(r)) r = made->SelectDefinition(kCashDocumentPrintout);
    if (SUCCEEDED(r)) r = made->StartSeries();
    return r;
  });
  // Only a series that started prints the run's documents.
  if (hr == S_OK) print = made;
  return hr;
}

void CDopisywanieOperBankDlg::PrintCashDocument(IHostPrintComponent* print, IUnknown* document) {
  if (!print || !document) return;
  com::guard([&]() -> HRESULT {
    auto data = ComPtr<IUnknown>(document).query<IPtxDataSet>();
    if (!data) return E_NOINTERFACE;
    Variant id;
    com::throw_if_failed(data->GetId(&id));
    ComPtr<IPtxItem> loaded;
    com::throw_if_failed(
        CoCreateInstance(CLSID_HostCashDocument, nullptr, CLSCTX_ALL, IID_IPtxItem, loaded.put_void()));
    OleRun(loaded.get());
    auto cash = loaded.query<IHostCashDocument>();
    if (!cash) return E_NOINTERFACE;
    com::throw_if_failed(loaded->Load(instance_.get(), id));
    com::throw_if_failed(print->SetPrintedItem(cash.get()));
    return print->PrintInSeries();
  });
}

HRESULT CDopisywanieOperBankDlg::SaveDocuments(const std::vector<RunRow>& rows) {
  const LONG selected = static_cast<LONG>(rows.size());
  ComPtr<IHostPrintComponent> print;
  if (mode_ == kModeCash) PrepareCashDocumentPrinter(print);
  const CLSID& clsid = mode_ == kModeCash ? CLSID_HostCashDocument : CLSID_HostBankOperation;
  ComPtr<db::Connection> write;
  HRESULT hr = com::guard([&]() -> HRESULT {
    write = pavento::RequireFactoryConnection(instance_.get(), pavento::ConnectionKind::kWrite);
    return S_OK;
  });
  if (FAILED(hr)) return StopRun(hr, 0, selected);
  HRESULT last = S_OK;
  std::wstring lastText;
  ComPtr<IPtxItem> lastDocument;
  std::vector<LONG> done;
  for (const RunRow& r : rows) {
    ComPtr<IHostFinancialDocument> doc;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid_of<IHostFinancialDocument>(), doc.put_void());
    ComPtr<IPtxItem> item;
    if (SUCCEEDED(hr)) {
      OleRun(doc.get());
      item = doc.query<IPtxItem>();
      if (!item) hr = E_NOINTERFACE;
    }
    if (FAILED(hr)) {
      FlagDone(done);
      lastRun_.done = static_cast<LONG>(done.size());
      return StopRun(hr, lastRun_.done, selected);
    }
    // The document and its sources' marks are written together or not at all.
    bool saved = false;
    hr = com::guard([&]() -> HRESULT {
      return InTransaction(write.get(), [&]() -> HRESULT {
        last = item->New(instance_.get(), Variant(int32_t{accountId_}));
        if (last == S_OK) last = FillDocument(doc.get(), r);
        if (last == S_OK) last = item->Validate();
        if (last == S_OK) last = item->Save();
        // A document that could not be made is passed over; nothing of it stays.
        if (last != S_OK) {
          lastText = com::take_error_description();
          return S_FALSE;
        }
        saved = true;
        return MarkGroupSources(rowKind_ == 1, mode_, r.group);
      });
    });
    lastDocument = item;
    if (FAILED(hr)) {
      FlagDone(done);
      lastRun_.done = static_cast<LONG>(done.size());
      return StopRun(hr, lastRun_.done, selected);
    }
    if (!saved) continue;
    done.push_back(r.group);
    if (mode_ == kModeCash) PrintCashDocument(print.get(), item.get());
  }
  FlagDone(done);
  lastRun_.done = static_cast<LONG>(done.size());
  lastRun_.result = last;
  // The summary reads the last document's error as it was raised.
  if (FAILED(last) && !lastText.empty()) com::set_error_info(last, lastText, IID_IPtxItem);
  ShowSaveSummary(lastRun_.done, selected, mode_, last, lastDocument.get());
  return S_OK;
}

HRESULT CDopisywanieOperBankDlg::FillDocument(IHostFinancialDocument* doc, const RunRow& r) {
  HRESULT hr = doc->SetKind(r.kind);
  if (hr == S_OK) hr = doc->SetDirection(r.payee);
  if (hr == S_OK) hr = doc->SetDate(runDate_);
  if (hr == S_OK) hr = doc->SetAmount(r.amount);
  if (hr == S_OK) hr = doc->SetAddress(r.adrId);
  if (hr == S_OK) hr = doc->SetAddressHistory(r.adrhId);
  if (hr == S_OK) hr = doc->SetIssuedBy(com::Bstr(issuedBy_).get());
  if (hr == S_OK) hr = doc->SetTitle(com::Bstr(r.title).get());
  if (hr == S_OK && category_ != kNoCategory) hr = doc->SetCategory(Variant(int32_t{category_}));
  if (hr != S_OK) return hr;
  if (mode_ == kModeCash) {
    auto cash = ComPtr<IHostFinancialDocument>(doc).query<IHostCashDocument>();
    if (!cash) return E_NOINTERFACE;
    if (!receivedByEmployee_) return cash->SetReceivedBy(com::Bstr(receivedBy_).get());
    if (!r.name.empty()) return cash->SetReceivedBy(com::Bstr(r.name).get());
    return S_OK;
  }
  auto bank = ComPtr<IHostFinancialDocument>(doc).query<IHostBankOperation>();
  if (!bank) return E_NOINTERFACE;
  hr = bank->SetBankAccount(r.rbId);
  if (hr == S_OK) hr = bank->SetBankAccountHistory(r.rbhId);
  return hr;
}

}  // namespace payroll::bank
