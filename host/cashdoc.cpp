/*
 * Provides a cash document and a bank operation as COM objects over one shared template, both
 * stored in the table host_DokumentFinansowy and told apart by a kind number. A document is
 * started with New, filled by setters, checked by Validate and inserted by Save; from then on, as
 * after Load, it takes no more changes. Successful steps add a line to a journal kept in the
 * object. Callers can arrange for named calls to fail through a process-wide map, which New,
 * Validate, Save and the setters consult before they do their work.
 */
#include "host/itf/item_standin.h"
#include "host/cashdoc.h"

#include <map>
#include <mutex>
#include <optional>

#include "host/itf/instance.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"

namespace host {

namespace {

struct DocumentFailure {
  HRESULT hr;
  std::wstring text;
  // Number of matching calls still let through before the failure takes effect.
  int skip;
};

struct DocumentFailures {
  std::mutex lock;
  std::map<std::wstring, DocumentFailure> calls;
};
DocumentFailures& document_failures() {
  static DocumentFailures f;
  return f;
}

// Looks up the failure set for a call and counts down its skip. With skip 2 the first two calls
// pass, and the third and later ones fail until the entry is replaced or cleared. The entry is
// returned as a copy, so it can be used after the lock is released.
std::optional<DocumentFailure> failure_of(const std::wstring& call) {
  DocumentFailures& f = document_failures();
  std::lock_guard hold(f.lock);
  auto it = f.calls.find(call);
  if (it == f.calls.end()) return std::nullopt;
  if (it->second.skip > 0) {
    --it->second.skip;
    return std::nullopt;
  }
  return it->second;
}

// Finds the database connection behind a provider, which may be the connection itself or an
// IPtxDataFactory that hands one out. Every failure, a null provider included, ends in an empty
// pointer, so callers must test the result.
com::ComPtr<db::Connection> connection_of(IUnknown* provider) {
  com::ComPtr<db::Connection> c;
  if (!provider) return c;
  if (SUCCEEDED(provider->QueryInterface(iid_of<db::Connection>(), c.put_void())) && c) return c;
  com::ComPtr<IPtxDataFactory> factory;
  if (FAILED(provider->QueryInterface(IID_IPtxDataFactory, factory.put_void())) || !factory) return c;
  com::ComPtr<IUnknown> unknown;
  if (FAILED(factory->GetConnection(unknown.put())) || !unknown) return c;
  unknown->QueryInterface(iid_of<db::Connection>(), c.put_void());
  return c;
}

// What a document holds; saved as one row of host_DokumentFinansowy.
struct DocumentRow {
  LONG id = 0, registerId = 0, payeeKind = 0, payee = 0, adrId = 0, adrhId = 0, rbId = 0, rbhId = 0;
  // Optional because category 0 and no category are stored differently; for the other ids 0 itself
  // means none.
  std::optional<LONG> category;
  DATE date = 0;
  // CY counts ten-thousandths: 12.50 is held as int64 125000.
  CY amount{};
  std::wstring number, issuedBy, title, receivedBy;
};

// Common body of both documents; Own adds the interface that sets each apart. is_new_ governs the
// life cycle: New sets it, Load and a successful Save clear it, and the setters and Save refuse to
// work without it.
template <class... Own>
class Document : public host::StandInItem<IHostFinancialDocument, IPtxItem, IPtxDataSet, com::SupportErrorInfo<IPtxItem>, Own...> {
 public:
  explicit Document(LONG kind) : kind_(kind) {}

  // IPtxItem
  HRESULT New(IUnknown* provider, VARIANT creation) override {
    if (!provider) return E_POINTER;
    if (HRESULT hr = Fails(L"New"); FAILED(hr)) return hr;
    provider_ = provider;
    row_ = DocumentRow{};
    const com::Variant v(creation);
    // An empty or null creation value gives register 0, which New accepts and Validate later turns
    // down.
    row_.registerId = v.is_empty_or_null() ? 0 : v.to_long();
    is_new_ = true;
    Note(L"New " + v.to_wstring());
    return S_OK;
  }
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    if (!provider) return E_POINTER;
    return com::guard([&]() -> HRESULT {
      auto c = connection_of(provider);
      if (!c) return com::set_error_info(E_FAIL, L"Brak połączenia z bazą danych.", IID_IPtxItem);
      auto cmd = db::Command::Create();
      cmd->ActiveConnection(c.get());
      // The kind is part of the key, so a bank operation's id is not found through a cash
      // document.
      cmd->CommandText(L"SELECT * FROM host_DokumentFinansowy WHERE hdf_Id = ? AND hdf_Rodzaj = ?");
      cmd->Parameters()->Append(cmd->CreateParameter(L"id", db::adInteger, db::adParamInput, 4, com::Variant(id)));
      cmd->Parameters()->Append(
          cmd->CreateParameter(L"kind", db::adInteger, db::adParamInput, 4, com::Variant(int32_t{kind_})));
      auto rs = cmd->Execute();
      if (!rs || rs->EndOfFile())
        return com::set_error_info(E_FAIL, L"Nie znaleziono dokumentu " + com::Variant(id).to_wstring() + L".",
                                   IID_IPtxItem);
      auto get = [&](const wchar_t* f) { return com::Variant(rs->Fields()->Item(f)->Value()); };
      // NULL columns read as 0, the reverse of what Save does when it writes 0 as NULL.
      auto num = [&](const wchar_t* f) {
        const com::Variant v = get(f);
        return v.is_empty_or_null() ? LONG{0} : v.to_long();
      };
      auto text = [&](const wchar_t* f) {
        const com::Variant v = get(f);
        return v.vt == VT_BSTR ? v.to_wstring() : std::wstring();
      };
      row_ = DocumentRow{};
      row_.id = num(L"hdf_Id"), row_.registerId = num(L"hdf_IdRejestru"), row_.payeeKind = num(L"hdf_TypPodmiotu");
      row_.payee = num(L"hdf_IdPodmiotu"), row_.adrId = num(L"hdf_IdAdresu"), row_.adrhId = num(L"hdf_IdAdresuHist");
      row_.rbId = num(L"hdf_IdRachunku"), row_.rbhId = num(L"hdf_IdRachunkuHist");
      if (!get(L"hdf_IdKategorii").is_empty_or_null()) row_.category = num(L"hdf_IdKategorii");
      if (!get(L"hdf_Data").is_empty_or_null()) row_.date = get(L"hdf_Data").to_date();
      row_.amount = get(L"hdf_Kwota").to_cy();
      row_.number = text(L"hdf_Numer"), row_.issuedBy = text(L"hdf_Wystawil"), row_.title = text(L"hdf_Tytulem");
      row_.receivedBy = text(L"hdf_Przyjal");
      provider_ = provider;
      is_new_ = false;
      // The journal starts afresh and is then refilled in the setters' own format: payee 7 gives
      // "14 7", just as SetDirection(7) would. Category, addresses and bank account are loaded
      // into the row but get no line.
      journal_.clear();
      Note(L"Load " + std::to_wstring(row_.id) + L" " + row_.number);
      Note(L"5 " + com::date_to_iso(row_.date).substr(0, 10));
      Note(L"12 " + std::to_wstring(row_.payeeKind));
      Note(L"14 " + std::to_wstring(row_.payee));
      Note(L"18 " + ui::CCurrencyEdit::Format(row_.amount, 2));
      Note(L"42 " + row_.issuedBy);
      Note(L"73 " + row_.title);
      if (kind_ == 1) Note(L"98 " + row_.receivedBy);
      return S_OK;
    });
  }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return S_OK; }
  HRESULT Validate() override {
    // A loaded or saved document passes unchecked, and does not use up a skip of a failure set for
    // Validate.
    if (!is_new_) return S_OK;
    if (HRESULT hr = Fails(L"Validate"); FAILED(hr)) return hr;
    if (row_.registerId == 0)
      return com::set_error_info(E_FAIL, kind_ == 1 ? L"Nie wybrano kasy." : L"Nie wybrano rachunku bankowego.",
                                 IID_IPtxItem);
    // Compares the raw scaled integer, so the smallest accepted amount is 0.0001.
    if (row_.amount.int64 <= 0)
      return com::set_error_info(E_FAIL, L"Kwota dokumentu musi być większa od zera.", IID_IPtxItem);
    return S_OK;
  }
  // Inserts the row once; a second Save finds is_new_ cleared and answers E_UNEXPECTED. It does
  // not run Validate, so the caller has to do that first.
  HRESULT Save() override {
    if (!is_new_) return com::set_error_info(E_UNEXPECTED, L"Dokument nie jest nowy.", IID_IPtxItem);
    if (HRESULT hr = Fails(L"Save"); FAILED(hr)) return hr;
    return com::guard([&]() -> HRESULT {
      auto c = connection_of(provider_.get());
      if (!c) return com::set_error_info(E_FAIL, L"Brak połączenia z bazą danych.", IID_IPtxItem);
      // The number is drawn with the row, inside the caller's transaction
      // when there is one.
      auto rs = c->Execute(L"SELECT COALESCE(MAX(hdf_Id), 0) + 1 FROM host_DokumentFinansowy");
      // COALESCE makes the first id 1 in an empty table. Both kinds draw from the same sequence,
      // so successive documents may be numbered KW/1, OB/2, KW/3.
      const LONG id = com::Variant(rs->Fields()->Item(LONG{0})->Value()).to_long();
      const std::wstring number = (kind_ == 1 ? L"KW/" : L"OB/") + std::to_wstring(id);
      auto cmd = db::Command::Create();
      cmd->ActiveConnection(c.get());
      cmd->CommandText(
          L"INSERT INTO host_DokumentFinansowy (hdf_Id, hdf_Rodzaj, hdf_Numer, hdf_IdRejestru, hdf_TypPodmiotu, "
          L"hdf_IdPodmiotu, hdf_Data, hdf_Kwota, hdf_IdAdresu, hdf_IdAdresuHist, hdf_Wystawil, hdf_Tytulem, "
          L"hdf_IdKategorii, hdf_Przyjal, hdf_IdRachunku, hdf_IdRachunkuHist) "
          L"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      // The placeholders are filled by position, so the add calls below must keep the order of the
      // INSERT's column list; the names given here do not appear in the SQL.
      auto add = [&](const wchar_t* name, LONG type, const com::Variant& v) {
        cmd->Parameters()->Append(cmd->CreateParameter(name, type, db::adParamInput, 0, v));
      };
      // Zero ids and empty texts are written as NULL, and Load turns them back into zeros and
      // empty strings.
      auto opt = [](LONG v) { return v ? com::Variant(int32_t{v}) : com::Variant::null(); };
      auto text = [](const std::wstring& t) { return t.empty() ? com::Variant::null() : com::Variant(t); };
      add(L"id", db::adInteger, com::Variant(int32_t{id}));
      add(L"kind", db::adInteger, com::Variant(int32_t{kind_}));
      add(L"number", db::adVarWChar, com::Variant(number));
      add(L"register", db::adInteger, opt(row_.registerId));
      add(L"payeeKind", db::adInteger, opt(row_.payeeKind));
      add(L"payee", db::adInteger, opt(row_.payee));
      add(L"date", db::adDBTimeStamp, row_.date ? com::Variant::from_date(row_.date) : com::Variant::null());
      add(L"amount", db::adCurrency, com::Variant::currency(row_.amount.int64));
      add(L"adr", db::adInteger, opt(row_.adrId));
      add(L"adrh", db::adInteger, opt(row_.adrhId));
      add(L"issued", db::adVarWChar, text(row_.issuedBy));
      add(L"title", db::adVarWChar, text(row_.title));
      // Tests for presence, not for zero, so a category explicitly set to 0 is stored as 0.
      add(L"category", db::adInteger, row_.category ? com::Variant(int32_t{*row_.category}) : com::Variant::null());
      add(L"received", db::adVarWChar, text(row_.receivedBy));
      add(L"rb", db::adInteger, opt(row_.rbId));
      add(L"rbh", db::adInteger, opt(row_.rbhId));
      cmd->Execute(nullptr, db::adExecuteNoRecords);
      // The object changes only after the insert has gone through; if Execute throws, the document
      // is still new and has no id.
      row_.id = id, row_.number = number;
      is_new_ = false;
      Note(L"Save " + std::to_wstring(id) + L" " + number);
      return S_OK;
    });
  }
  // S_FALSE still counts as success for SUCCEEDED, so a caller has to compare with S_OK to learn
  // that editing is not possible.
  HRESULT CanEdit() override { return S_FALSE; }
  HRESULT GetState(LONG* state) override {
    // 1 stands for a document not yet saved, 0 for a loaded or saved one.
    if (!state) return E_POINTER;
    *state = is_new_ ? 1 : 0;
    return S_OK;
  }
  // IPtxDataSet: the id once saved.
  HRESULT GetId(VARIANT* id) override {
    if (!id) return E_POINTER;
    VariantInit(id);
    // Before the first save the id is 0 and the caller gets VT_EMPTY with S_OK, not an error.
    if (row_.id) {
      id->vt = VT_I4;
      id->lVal = row_.id;
    }
    return S_OK;
  }
  HRESULT IsLocked(LONG* locked) override {
    if (!locked) return E_POINTER;
    *locked = 0;
    return S_OK;
  }
  HRESULT GetRecordset(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT AddChildRow(LONG) override { return E_NOTIMPL; }
  HRESULT AddChildRowWithId(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT AddRow(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT AddRowWithKey(LONG, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT DeleteRow(LONG, VARIANT) override { return E_NOTIMPL; }
  // The financial document.
  HRESULT SetDate(DATE date) override {
    // The first ten characters of the ISO form are the date, so the journal omits any time of day
    // while the row keeps it.
    return Set(L"5", L"5 " + com::date_to_iso(date).substr(0, 10), [&] { row_.date = date; });
  }
  HRESULT SetCategory(VARIANT category) override {
    const com::Variant v(category);
    // An empty or null variant removes the category instead of setting it to 0.
    return Set(L"10", L"10 " + v.to_wstring(), [&] {
      if (v.is_empty_or_null()) row_.category.reset();
      else row_.category = v.to_long();
    });
  }
  HRESULT SetKind(LONG kind) override { return Set(L"12", L"12 " + std::to_wstring(kind), [&] { row_.payeeKind = kind; }); }
  HRESULT SetDirection(LONG payee) override {
    return Set(L"14", L"14 " + std::to_wstring(payee), [&] { row_.payee = payee; });
  }
  HRESULT SetAmount(CY amount) override {
    // The journal shows two decimals, but the row keeps the full four that CY can hold.
    return Set(L"18", L"18 " + ui::CCurrencyEdit::Format(amount, 2), [&] { row_.amount = amount; });
  }
  HRESULT SetAddress(LONG adrId) override { return Set(L"34", L"34 " + std::to_wstring(adrId), [&] { row_.adrId = adrId; }); }
  HRESULT SetAddressHistory(LONG adrhId) override {
    return Set(L"36", L"36 " + std::to_wstring(adrhId), [&] { row_.adrhId = adrhId; });
  }
  HRESULT SetIssuedBy(BSTR text) override {
    const std::wstring t = com::Bstr(text).str();
    return Set(L"42", L"42 " + t, [&] { row_.issuedBy = t; });
  }
  HRESULT SetTitle(BSTR text) override {
    const std::wstring t = com::Bstr(text).str();
    return Set(L"73", L"73 " + t, [&] { row_.title = t; });
  }

 protected:
  // Shared path of the setters. The slot text is both the key for a set failure and the start of
  // the journal line. The value is applied only after both checks, so a refused call leaves the
  // row as it was; on a document that is not new nothing is journalled either.
  template <class F>
  HRESULT Set(const wchar_t* slot, std::wstring line, F&& apply) {
    if (!is_new_) return E_UNEXPECTED;
    if (HRESULT hr = Fails(slot); FAILED(hr)) return hr;
    apply();
    Note(std::move(line));
    return S_OK;
  }
  // Turns a failure set for the call into error info and a journal line such as "14 failed".
  // Without a text of its own the message is "Odmowa: " and the call's name.
  HRESULT Fails(const std::wstring& call) {
    if (auto f = failure_of(call)) {
      Note(call + L" failed");
      return com::set_error_info(f->hr, f->text.empty() ? L"Odmowa: " + call : f->text, IID_IPtxItem);
    }
    return S_OK;
  }
  void Note(std::wstring line) { journal_.push_back(std::move(line)); }
  std::wstring Journal() const {
    std::wstring t;
    for (const std::wstring& line : journal_) t += line + L"\n";
    return t;
  }

  LONG kind_;
  bool is_new_ = false;
  com::ComPtr<IUnknown> provider_;
  DocumentRow row_;
  std::vector<std::wstring> journal_;
};

class CashDocument final : public Document<IHostCashDocument> {
 public:
  CashDocument() : Document(1) {}
  HRESULT Describe(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = SysAllocString(Journal().c_str());
    return S_OK;
  }
  HRESULT SetReceivedBy(BSTR text) override {
    const std::wstring t = com::Bstr(text).str();
    // Load journals this value under the same "98", for kind 1 only.
    return Set(L"98", L"98 " + t, [&] { row_.receivedBy = t; });
  }
};

// Adds the paying account and its history id to the common document. Their setters go through Set,
// so they too work only before Save and can be made to fail as "105" and "107".
class BankOperation final : public Document<IHostBankOperation> {
 public:
  BankOperation() : Document(2) {}
  HRESULT SetBankAccount(LONG rbId) override { return Set(L"105", L"105 " + std::to_wstring(rbId), [&] { row_.rbId = rbId; }); }
  HRESULT SetBankAccountHistory(LONG rbhId) override {
    return Set(L"107", L"107 " + std::to_wstring(rbhId), [&] { row_.rbhId = rbhId; });
  }
};

}  // namespace

DWORD register_cash_document() {
  return com::register_class(CLSID_HostCashDocument, L"Host.DokumentKasowy.1", L"Host.DokumentKasowy",
                             [](REFIID r, void** p) { return com::create_instance<CashDocument>(nullptr, r, p); });
}

DWORD register_bank_operation() {
  return com::register_class(CLSID_HostBankOperation, L"Host.OperacjaBankowa.1", L"Host.OperacjaBankowa",
                             [](REFIID r, void** p) { return com::create_instance<BankOperation>(nullptr, r, p); });
}

void fail_document_call(const std::wstring& call, HRESULT hr, const std::wstring& text, int skip) {
  DocumentFailures& f = document_failures();
  std::lock_guard hold(f.lock);
  // Replaces an earlier entry for the call, its remaining skip included. The key names the call
  // but not the document kind, so an entry for "Save" applies to cash documents and bank
  // operations alike, and all objects count down the same skip.
  f.calls[call] = DocumentFailure{hr, text, skip};
}

void clear_document_failures() {
  DocumentFailures& f = document_failures();
  std::lock_guard hold(f.lock);
  f.calls.clear();
}

}  // namespace host
