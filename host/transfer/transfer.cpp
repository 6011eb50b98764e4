/*
 * Collects transfer orders from a caller and writes them as printable documents, each with a bank
 * file beside it. Orders wait in the object until PrintAll puts them in one printout or Run writes
 * a form for each. The bank text is made before the folder is touched, so a wrong account stops
 * the run with nothing written. A record of calls, a table of forced failures and the output
 * folder are shared by the whole process under one mutex, which lets a test steer and inspect the
 * component.
 */
#include "host/transfer/transfer.h"

#include <fstream>
#include <map>
#include <mutex>

#include "host/document.h"
#include "host/itf/instance.h"
#include "host/transfer/elixir.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/settings/settings.h"
#include "varimo/dates.h"
#include "varimo/money.h"

namespace host::transfer {

namespace fs = std::filesystem;

namespace {

// The mutex guards the other three fields, which all BankTransfer objects share; the waiting
// orders belong to each object and are not covered by it.
struct Shared {
  std::mutex m;
  Record record;
  std::map<int, HRESULT> failures;
  fs::path folder;
};
Shared& shared() {
  // Built on the first call, which C++ makes safe between threads.
  static Shared s;
  return s;
}

// Looks up the forced result without using it up, so a slot goes on failing until it is reset. It
// locks the mutex itself, which is not recursive, so a caller must not hold it.
HRESULT failure(int slot) {
  Shared& s = shared();
  std::lock_guard g(s.m);
  auto it = s.failures.find(slot);
  return it == s.failures.end() ? S_OK : it->second;
}

// A null BSTR becomes an empty text, as building a wstring from a null pointer is undefined.
std::wstring Text(BSTR b) { return b ? std::wstring(b) : std::wstring(); }

// The file at its name, written whole under a temporary one first.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  // The temporary file lies in the same folder, so the rename need not cross file systems, and a
  // failed write leaves the final name as it was.
  fs::path temp = file;
  temp += ".tmp";
  const std::wstring failed = L"Nie można zapisać pliku przelewów " + file.wstring() + L".";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) com::throw_error(E_FAIL, failed);
    out << bytes;
    // Closed before the test, because buffered bytes may reach the disk only now and a full disk
    // would show here first.
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      com::throw_error(E_FAIL, failed);
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    // The rename has already failed, so it does not matter that this call overwrites ec.
    fs::remove(temp, ec);
    com::throw_error(E_FAIL, failed);
  }
}

fs::path Beside(const fs::path& html, const char* extension) {
  // replace_extension changes the path in place, hence the copy.
  fs::path p = html;
  return p.replace_extension(extension);
}

// The first free name of stem[-N].html in the folder, its PDF and transfer
// file free too.
fs::path FreeName(const fs::path& folder, const std::string& stem) {
  fs::path html = folder / (stem + ".html");
  // All three names must be free, so an old file is not overwritten: with only "przelewy.pdf"
  // present the answer is "przelewy-2.html".
  for (int n = 2; fs::exists(html) || fs::exists(Beside(html, ".pdf")) || fs::exists(Beside(html, ".pli")); ++n)
    html = folder / (stem + "-" + std::to_string(n) + ".html");
  return html;
}

// Tells the user through the host what the transfer file changed.
void Tell(IUnknown* provider, const std::vector<std::wstring>& notes) {
  // Without notes or a provider there is nothing to show; PrintAll may run with no provider set. A
  // provider that lacks IPtxInstance is passed over as well.
  if (notes.empty() || !provider) return;
  std::wstring text;
  for (const auto& n : notes) text += (text.empty() ? L"" : L"\n") + n;
  if (auto host = com::ComPtr<IUnknown>(provider).query<IPtxInstance>())
    host->ShowMessage(com::Bstr(L"Przelewy").get(), com::Bstr(text).get(), nullptr);
}

// The orders are added first and then printed by Print, PrintWithWindow or PrintAll. Each method
// asks for a forced failure under its slot number before it changes anything.
class BankTransfer final : public com::Object<IHostBankTransfer> {
 public:
  HRESULT Print() override { return Run(3); }
  HRESULT PrintWithWindow() override { return Run(4); }
  HRESULT AddTransfer(BSTR payee, BSTR payeeAccount, const wchar_t* kind, const wchar_t* currency, CY amount,
                      BSTR payerAccount, BSTR payer, BSTR title, DATE date, LONG flag) override {
    if (HRESULT hr = failure(5); hr != S_OK) return hr;
    Transfer t{Text(payee), Text(payeeAccount), kind ? kind : L"", currency ? currency : L"", amount,
               Text(payerAccount), Text(payer), Text(title), date, flag};
    // Copied here and moved into the record below, so the record still has the order after the
    // waiting list is emptied.
    pending_.push_back(t);
    Shared& s = shared();
    std::lock_guard g(s.m);
    s.record.given.push_back(std::move(t));
    return S_OK;
  }
  HRESULT StartPrintout() override {
    if (HRESULT hr = failure(8); hr != S_OK) return hr;
    // Drops orders left by a run that failed or was never printed.
    pending_.clear();
    Shared& s = shared();
    std::lock_guard g(s.m);
    ++s.record.starts;
    return S_OK;
  }
  HRESULT PrintAll() override {
    if (HRESULT hr = failure(9); hr != S_OK) return hr;
    return com::guard([&]() -> HRESULT {
      // elixir_file accepts an empty list and returns an empty text, so without this check an
      // empty bank file would be written.
      if (pending_.empty()) com::throw_error(E_UNEXPECTED, L"Nie przekazano przelewu.");
      // The accounts are checked before anything is written.
      std::vector<std::wstring> notes;
      const std::string file = elixir_file(pending_, &notes);
      const fs::path folder = Folder();
      const fs::path html = FreeName(folder, "przelewy");
      const fs::path pli = Beside(html, ".pli");
      doc::write_document(html, PrintoutDocument(pending_), L"przelewów");
      try {
        WriteBytes(pli, file);
      } catch (...) {
        // The printout and the bank file exist together or not at all. The error code form keeps a
        // failed removal from replacing the exception that is passed on.
        std::error_code ec;
        fs::remove(html, ec);
        fs::remove(Beside(html, ".pdf"), ec);
        throw;
      }
      // Reached only when both files are written; after an earlier failure the orders stay and can
      // be printed again.
      pending_.clear();
      // Called before the mutex is taken, because the host's code runs here and could call back
      // into a method that locks it.
      Tell(provider_.get(), notes);
      Shared& s = shared();
      std::lock_guard g(s.m);
      s.record.prints.push_back(9);
      s.record.files.push_back(html);
      s.record.files.push_back(pli);
      s.record.notes.insert(s.record.notes.end(), notes.begin(), notes.end());
      return S_OK;
    });
  }
  HRESULT PutDataProvider(IUnknown* provider) override {
    if (HRESULT hr = failure(12); hr != S_OK) return hr;
    if (!provider) return E_INVALIDARG;
    provider_ = provider;
    return S_OK;
  }

 private:
  // Unlike PrintAll it insists on a provider, and it writes a form and a bank file for each order.
  HRESULT Run(LONG slot) {
    if (HRESULT hr = failure(static_cast<int>(slot)); hr != S_OK) return hr;
    return com::guard([&]() -> HRESULT {
      if (!provider_) com::throw_error(E_UNEXPECTED, L"Nie przekazano dostawcy danych.");
      if (pending_.empty()) com::throw_error(E_UNEXPECTED, L"Nie przekazano przelewu.");
      std::vector<std::wstring> notes;
      std::vector<std::string> files;
      // All bank texts are made before the first form is written, so a wrong account in the last
      // order also leaves no files.
      for (const Transfer& t : pending_) files.push_back(elixir_file({t}, &notes));
      const fs::path folder = Folder();
      std::vector<fs::path> written;
      for (size_t i = 0; i < pending_.size(); ++i) {
        // The files of the round before already exist, so three orders in an empty folder get
        // "przelew", "przelew-2" and "przelew-3".
        const fs::path file = FreeName(folder, "przelew");
        doc::write_document(file, FormDocument(pending_[i]), L"przelewu");
        WriteBytes(Beside(file, ".pli"), files[i]);
        written.push_back(file);
      }
      pending_.clear();
      Tell(provider_.get(), notes);
      Shared& s = shared();
      std::lock_guard g(s.m);
      s.record.prints.push_back(slot);
      // Only the HTML names are recorded here, whereas PrintAll also records its bank file.
      s.record.files.insert(s.record.files.end(), written.begin(), written.end());
      s.record.notes.insert(s.record.notes.end(), notes.begin(), notes.end());
      return S_OK;
    });
  }

  static fs::path Folder() {
    // The folder is copied under the lock, and the slower work on the disk is done after it is
    // released.
    fs::path folder;
    {
      Shared& s = shared();
      std::lock_guard g(s.m);
      folder = s.folder;
    }
    if (folder.empty()) folder = settings::default_folder() / "przelewy";
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(folder, ec);
    if (ec) com::throw_error(E_FAIL, L"Nie można utworzyć folderu przelewów " + folder.wstring() + L".");
    return folder;
  }

  com::ComPtr<IUnknown> provider_;
  std::vector<Transfer> pending_;
};

}  // namespace

namespace {

// An account in groups as banks print it ("12 3456 7890 ..."); as given when
// it is no account.
std::wstring AccountText(const std::wstring& account) {
  const std::string digits = nrb_digits(account);
  if (digits.empty()) return account;
  std::wstring t(digits.begin(), digits.begin() + 2);
  // After the first two digits 24 remain, six groups of four. The last begins at 22 and ends at
  // 26, so the range stays inside the string.
  for (size_t at = 2; at < digits.size(); at += 4) t += L" " + std::wstring(digits.begin() + at, digits.begin() + at + 4);
  return t;
}

std::wstring Day(DATE d) { return std::wstring(CBroOleDateTime(d).Format(L"%Y-%m-%d")); }

}  // namespace

doc::Document FormDocument(const Transfer& t) {
  doc::Document d;
  d.title = L"Polecenie przelewu";
  d.subtitle = L"Data wykonania: " + Day(t.date);
  d.Add(doc::Parties{{{L"Zleceniodawca", t.payer}, {L"Odbiorca", t.payee}}});
  d.Add(doc::Fields{L"",
                    {{L"Rachunek zleceniodawcy", AccountText(t.payerAccount)},
                     {L"Rachunek odbiorcy", AccountText(t.payeeAccount)},
                     {L"Kwota", doc::money(t.amount) + L" " + t.currency, doc::Kind::Money},
                     {L"Kwota słownie", KwotaSlownie(t.amount)},
                     {L"Tytułem", t.title}}});
  d.Add(doc::Signatures{{L"Podpis zleceniodawcy"}});
  return d;
}

// The date, the payer and the main currency are taken from the first order. An empty list is
// allowed and gives a table without rows, with no payer and with PLN.
doc::Document PrintoutDocument(const std::vector<Transfer>& transfers) {
  doc::Document d;
  d.title = L"Polecenia przelewu";
  DATE first = transfers.empty() ? 0 : transfers.front().date;
  d.subtitle = L"Data wykonania: " + Day(first);
  if (!transfers.empty())
    d.Add(doc::Parties{{{L"Zleceniodawca", transfers.front().payer + L"\nRachunek: " +
                                              AccountText(transfers.front().payerAccount)}}});
  doc::Table table;
  table.columns = {{L"Lp.", doc::Kind::Number},
                   {L"Odbiorca", doc::Kind::Text},
                   {L"Rachunek odbiorcy", doc::Kind::Code},
                   {L"Tytułem", doc::Kind::Text},
                   {L"Kwota", doc::Kind::Money}};
  CY sum{};
  std::wstring currency = transfers.empty() ? L"PLN" : transfers.front().currency;
  for (size_t i = 0; i < transfers.size(); ++i) {
    const Transfer& t = transfers[i];
    // Added in whole ten-thousandths, so no rounding builds up over the rows.
    sum.int64 += t.amount.int64;
    // The line breaks are replaced in a copy, so the transfer keeps its own.
    std::wstring payee = t.payee;
    for (wchar_t& ch : payee)
      if (ch == L'\n') ch = L' ';
    table.rows.push_back({std::to_wstring(i + 1), payee, AccountText(t.payeeAccount), t.title,
                          doc::money(t.amount) + (t.currency == currency ? L"" : L" " + t.currency)});
  }
  table.totals = {L"", L"Razem: " + std::to_wstring(transfers.size()) + L" przelewów", L"", L"",
                  doc::money(sum) + L" " + currency};
  d.Add(std::move(table));
  d.Add(doc::Signatures{{L"Sporządził", L"Zatwierdził"}});
  return d;
}

// The cookie is what com::revoke_class needs to take the class out again.
DWORD register_bank_transfer() {
  return com::register_class(CLSID_HostBankTransfer, L"Pavento.HostPrzelew.1", L"Pavento.HostPrzelew",
                             [](REFIID riid, void** ppv) { return com::create_instance<BankTransfer>(nullptr, riid, ppv); });
}

Record recorded() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  // Returned as a copy, so the caller can read it without the lock while calls go on.
  return s.record;
}

void clear_record() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  // Forced failures and the folder are left as they are.
  s.record = {};
}

void fail_slot(int slot, HRESULT code) {
  Shared& s = shared();
  std::lock_guard g(s.m);
  // S_OK removes the entry, so the slot works normally again.
  if (code == S_OK) s.failures.erase(slot);
  else s.failures[slot] = code;
}

void clear_failures() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  s.failures.clear();
}

void set_folder(fs::path folder) {
  Shared& s = shared();
  std::lock_guard g(s.m);
  // An empty path makes Folder fall back to "przelewy" in the settings folder.
  s.folder = std::move(folder);
}

}  // namespace host::transfer
