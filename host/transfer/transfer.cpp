#include "host/transfer/transfer.h"

#include <map>
#include <mutex>

#include "host/htmlfile.h"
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

struct Shared {
  std::mutex m;
  Record record;
  std::map<int, HRESULT> failures;
  fs::path folder;
};
Shared& shared() {
  static Shared s;
  return s;
}

HRESULT failure(int slot) {
  Shared& s = shared();
  std::lock_guard g(s.m);
  auto it = s.failures.find(slot);
  return it == s.failures.end() ? S_OK : it->second;
}

std::wstring Text(BSTR b) { return b ? std::wstring(b) : std::wstring(); }

void WriteForm(const fs::path& file, const Transfer& t) {
  write_html_file(file, FormHtml(t), L"przelewu");
  convert_to_pdf(file);
}

class BankTransfer final : public com::Object<IHostBankTransfer> {
 public:
  HRESULT Print() override { return Run(3); }
  HRESULT PrintWithWindow() override { return Run(4); }
  HRESULT AddTransfer(BSTR payee, BSTR payeeAccount, const wchar_t* kind, const wchar_t* currency, CY amount,
                      BSTR payerAccount, BSTR payer, BSTR title, DATE date, LONG flag) override {
    if (HRESULT hr = failure(5); hr != S_OK) return hr;
    Transfer t{Text(payee), Text(payeeAccount), kind ? kind : L"", currency ? currency : L"", amount,
               Text(payerAccount), Text(payer), Text(title), date, flag};
    pending_.push_back(t);
    Shared& s = shared();
    std::lock_guard g(s.m);
    s.record.given.push_back(std::move(t));
    return S_OK;
  }
  HRESULT PutDataProvider(IUnknown* provider) override {
    if (HRESULT hr = failure(12); hr != S_OK) return hr;
    if (!provider) return E_INVALIDARG;
    provider_ = provider;
    return S_OK;
  }

 private:
  HRESULT Run(LONG slot) {
    if (HRESULT hr = failure(static_cast<int>(slot)); hr != S_OK) return hr;
    return com::guard([&]() -> HRESULT {
      if (!provider_) com::throw_error(E_UNEXPECTED, L"Nie przekazano dostawcy danych.");
      if (pending_.empty()) com::throw_error(E_UNEXPECTED, L"Nie przekazano przelewu.");
      fs::path folder;
      {
        Shared& s = shared();
        std::lock_guard g(s.m);
        folder = s.folder;
      }
      if (folder.empty()) folder = settings::default_folder() / "przelewy";
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec) com::throw_error(E_FAIL, L"Nie można utworzyć folderu przelewów " + folder.wstring() + L".");
      std::vector<fs::path> written;
      for (const Transfer& t : pending_) {
        fs::path file = folder / "przelew.html";
        for (int n = 2; fs::exists(file); ++n) file = folder / ("przelew-" + std::to_string(n) + ".html");
        WriteForm(file, t);
        written.push_back(file);
      }
      pending_.clear();
      Shared& s = shared();
      std::lock_guard g(s.m);
      s.record.prints.push_back(slot);
      s.record.files.insert(s.record.files.end(), written.begin(), written.end());
      return S_OK;
    });
  }

  com::ComPtr<IUnknown> provider_;
  std::vector<Transfer> pending_;
};

}  // namespace

std::wstring FormHtml(const Transfer& t) {
  const std::wstring amount = CLocaleInfo::GetTheLocaleInfo().CurrencyToDispText(t.amount, 2, L"", 0);
  std::wstring h = L"<!DOCTYPE html>\n<html lang=\"pl\">\n<head><meta charset=\"utf-8\"><title>Polecenie przelewu"
                   L"</title></head>\n<body>\n<h1>Polecenie przelewu</h1>\n<table>\n";
  auto line = [&](const wchar_t* label, const std::wstring& value) {
    h += L"<tr><th>" + std::wstring(label) + L"</th><td>" + html_escaped(value) + L"</td></tr>\n";
  };
  line(L"Nazwa odbiorcy", t.payee);
  line(L"Rachunek odbiorcy", t.payeeAccount);
  line(L"Waluta", t.currency);
  line(L"Kwota", amount);
  line(L"Kwota słownie", KwotaSlownie(t.amount));
  line(L"Rachunek zleceniodawcy", t.payerAccount);
  line(L"Nazwa zleceniodawcy", t.payer);
  line(L"Tytułem", t.title);
  line(L"Data", CBroOleDateTime(t.date).Format(L"%Y-%m-%d"));
  line(L"Rodzaj", t.kind);
  h += L"</table>\n</body>\n</html>\n";
  return h;
}

DWORD register_bank_transfer() {
  return com::register_class(CLSID_HostBankTransfer, L"Pavento.HostPrzelew.1", L"Pavento.HostPrzelew",
                             [](REFIID riid, void** ppv) { return com::create_instance<BankTransfer>(nullptr, riid, ppv); });
}

Record recorded() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  return s.record;
}

void clear_record() {
  Shared& s = shared();
  std::lock_guard g(s.m);
  s.record = {};
}

void fail_slot(int slot, HRESULT code) {
  Shared& s = shared();
  std::lock_guard g(s.m);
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
  s.folder = std::move(folder);
}

}  // namespace host::transfer
