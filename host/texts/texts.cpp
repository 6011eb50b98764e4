/*
 * Fills text patterns with the data of a printed object and writes previews of them as HTML files.
 * A TextComponent is first given the object and, as needed, a text id, an employee and dates;
 * GetFilledText then loads the pattern from the dictionary, while FillText takes one from the
 * caller, and both end in FillPattern. TextPreview reaches that same filling through
 * IHostTextFiller, writes the result to a new file and notes its path. The preview folder and the
 * list of paths are shared by the whole process under one mutex.
 */
#include "host/texts/texts.h"

#include <mutex>

#include "base/object/connection.h"
#include "host/htmlfile.h"
#include "host/payroll/calls.h"
#include "host/payroll/sql.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/settings/settings.h"

namespace host::texts {

namespace {

namespace fs = std::filesystem;
namespace hp = host::payroll;
using com::ComPtr;
using com::Variant;

// Turns a field into text for a reader: null becomes empty text, and a date keeps only its first
// ten characters, the year, month and day.
std::wstring value_text(const Variant& v) {
  if (v.is_empty_or_null()) return L"";
  if (v.vt == VT_DATE) return com::date_to_iso(v.date).substr(0, 10);
  if (v.vt == VT_CY) {
    // Two decimals, as a person reads an amount.
    const int64_t g = (v.cyVal.int64 >= 0 ? v.cyVal.int64 + 50 : v.cyVal.int64 - 50) / 100;
    // A currency value counts ten-thousandths, and g is that value in hundredths, rounded half
    // away from zero: 12.345 is 123450, plus 50 and divided by 100 gives 1235, so "12,35". The
    // sign is written separately because -5 hundredths divided by 100 is 0, which would lose the
    // minus; this way it gives "-0,05".
    const int64_t a = g < 0 ? -g : g;
    std::wstring cents = std::to_wstring(a % 100);
    if (cents.size() < 2) cents.insert(0, L"0");
    return (g < 0 ? L"-" : L"") + std::to_wstring(a / 100) + L"," + cents;
  }
  return v.to_wstring();
}

// The setters only store, so they may come in any order before a fill. A fill needs the object;
// GetFilledText also needs a text id above 0.
class TextComponent final : public com::Object<IHostTextComponent, IHostTextFiller, ISupportErrorInfo> {
 public:
  HRESULT SetEmployeeId(LONG employee) override {
    return run(3, hp::arg(employee), [&] { employee_ = employee; });
  }
  HRESULT SetItem(IUnknown* item) override {
    return run(15, item ? L"item" : L"null", [&] { item_ = item; });
  }
  HRESULT SetTextId(LONG text) override {
    return run(17, hp::arg(text), [&] { text_ = text; });
  }
  HRESULT SetDate(DATE day) override {
    return run(19, hp::arg(day), [&] { date_ = day; });
  }
  HRESULT SetPeriod(DATE from, DATE to) override {
    return run(20, hp::arg(from) + L", " + hp::arg(to), [&] {
      from_ = from;
      to_ = to;
    });
  }
  // Needs SetItem but no text id. A null pattern counts as empty, and the length comes from the
  // BSTR itself, so a zero character inside does not cut the text short.
  HRESULT FillText(BSTR pattern, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return com::guard([&]() -> HRESULT {
      const std::wstring filled = FillPattern(pattern ? std::wstring(pattern, SysStringLen(pattern)) : L"");
      *text = SysAllocStringLen(filled.data(), static_cast<UINT>(filled.size()));
      return S_OK;
    });
  }
  HRESULT SetShowUI(VARIANT_BOOL show) override {
    return run(51, hp::arg(LONG{show}), [&] { show_ = show != VARIANT_FALSE; });
  }
  HRESULT GetFilledText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    return hp::run_call(CLSID_HostTextComponent, iid_of<IHostTextComponent>(), 4, L"", [&](std::wstring& answer) {
      const std::wstring filled = Fill();
      hp::answer(answer, [&] { return L"\"" + filled + L"\""; });
      *text = SysAllocStringLen(filled.data(), static_cast<UINT>(filled.size()));
      return S_OK;
    });
  }
  // Callers ask this before reading the error message of a failed call. An interface added to the
  // class whose methods throw messages must be added here too.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == iid_of<IHostTextComponent>() || riid == iid_of<IHostTextFiller>() ? S_OK : S_FALSE;
  }

 private:
  // Shared path of the setters: the store runs inside run_call, which records it under the
  // method's slot number.
  template <class Set>
  HRESULT run(int slot, std::wstring args, Set&& set) {
    return hp::run_call(CLSID_HostTextComponent, iid_of<IHostTextComponent>(), slot, std::move(args),
                        [&](std::wstring&) {
                          set();
                          return S_OK;
                        });
  }

  // The connection comes from the printed object's own data factory, so the pattern and the
  // looked-up names are read from the database the object belongs to. item_ must not be null here;
  // Fill and FillPattern check it first.
  ComPtr<db::Connection> ItemConnection() {
    ComPtr<IBroSpyObjTables> tables;
    com::throw_if_failed(item_->QueryInterface(iid_of<IBroSpyObjTables>(), tables.put_void()));
    ComPtr<IUnknown> factory;
    com::throw_if_failed(tables->GetDataFactory(factory.put()));
    return pavento::RequireFactoryConnection(factory.get());
  }

  // Tells two failures apart by their message: nothing to print was given, or the dictionary has
  // no text with that id. Both are E_FAIL.
  std::wstring Fill() {
    if (!item_ || text_ <= 0) com::throw_error(E_FAIL, L"Nie podano treści albo drukowanego obiektu.");
    auto c = ItemConnection();
    auto t = hp::open_rows(*c, L"SELECT td_Tresc FROM sl_PavTrescDok WHERE td_Id = ?", {hp::long_value(text_)});
    if (t->EndOfFile()) com::throw_error(E_FAIL, L"Nie ma treści " + std::to_wstring(text_) + L".");
    return FillPattern(hp::text(t, L"td_Tresc"));
  }

  std::wstring FillPattern(const std::wstring& pattern) {
    // Checked again because FillText comes here without passing through Fill.
    if (!item_) com::throw_error(E_FAIL, L"Nie podano drukowanego obiektu.");
    auto c = ItemConnection();

    ComPtr<IPtxData> data;
    com::throw_if_failed(item_->QueryInterface(IID_IPtxData, data.put_void()));
    ComPtr<IUnknown> unk;
    com::throw_if_failed(data->GetRecordset(0, unk.put()));
    auto row = unk.query<db::Recordset>();
    if (!row) com::throw_error(E_NOINTERFACE, L"Obiekt nie podaje swoich danych.");
    // Searches the columns by name, so a printed object whose data lacks one gives empty text and
    // not an error.
    auto field = [&](const wchar_t* column) -> std::wstring {
      auto fields = row->Fields();
      for (LONG i = 0; i < fields->Count(); ++i)
        if (fields->Item(i)->Name() == column) return value_text(fields->Item(i)->Value());
      return L"";
    };
    // Unlike field, this asks for ru_IdUmowy directly and so counts on the column being there. A
    // null id or a contract that is not found gives empty text.
    auto contract = [&]() -> std::wstring {
      const Variant id = Variant(row->Fields()->Item(L"ru_IdUmowy")->Value());
      if (id.is_empty_or_null()) return L"";
      auto r = hp::open_rows(*c, L"SELECT ucp_Numer FROM plb_UmowaCP WHERE ucp_Id = ?", {hp::long_value(id.to_long())});
      return r->EndOfFile() ? L"" : hp::text(r, L"ucp_Numer");
    };
    auto employee = [&]() -> std::wstring {
      auto r = hp::open_rows(*c, L"SELECT pr_Imie, pr_Nazwisko FROM pr_Pracownik WHERE pr_Id = ?",
                             {hp::long_value(employee_)});
      return r->EndOfFile() ? L"" : hp::text(r, L"pr_Imie") + L" " + hp::text(r, L"pr_Nazwisko");
    };
    std::wstring out;
    for (size_t i = 0; i < pattern.size();) {
      // A brace with no closing one after it is copied as an ordinary character. In "Nr {NUMER}"
      // the brace is at 3 and close is 9, so the tag is the 5 characters from 4, and the scan goes
      // on at 10. Inserted values go straight to out and are not scanned again, so braces inside a
      // value stay as they are.
      const size_t close = pattern[i] == L'{' ? pattern.find(L'}', i) : std::wstring::npos;
      if (close == std::wstring::npos) {
        out += pattern[i++];
        continue;
      }
      const std::wstring tag = pattern.substr(i + 1, close - i - 1);
      // An unknown tag, or a date tag whose date is not set, falls through to the last branch and
      // stays in the text with its braces. A known field tag without a value disappears instead.
      if (tag == L"NUMER") out += field(L"ru_Numer");
      else if (tag == L"DATA") out += field(L"ru_DataWystawienia");
      else if (tag == L"KWOTA") out += field(L"ru_KwotaRachunku");
      else if (tag == L"DO_WYPLATY") out += field(L"ru_PracownikOtrzymuje");
      else if (tag == L"UMOWA") out += contract();
      else if (tag == L"PRACOWNIK") out += employee();
      else if (tag == L"DZIEN" && date_ != 0) out += hp::arg(date_);
      else if (tag == L"OKRES_OD" && from_ != 0) out += hp::arg(from_);
      else if (tag == L"OKRES_DO" && to_ != 0) out += hp::arg(to_);
      else out += pattern.substr(i, close - i + 1);
      i = close + 1;
    }
    return out;
  }

  LONG employee_ = 0;
  LONG text_ = 0;
  // For the three dates 0 means not set, so the day that OLE numbers 0, 30 December 1899, cannot
  // be printed.
  DATE date_ = 0;
  DATE from_ = 0;
  DATE to_ = 0;
  bool show_ = true;
  ComPtr<IUnknown> item_;
};

// Lock m for each use of folder and files; the functions below that reach this state do so.
struct PreviewState {
  std::mutex m;
  fs::path folder;
  std::vector<fs::path> files;
};
// A local static is built on first use, and the language makes that safe when several threads
// arrive together.
PreviewState& preview_state() {
  static PreviewState s;
  return s;
}

class TextPreview final : public com::Object<IHostTextPreview, ISupportErrorInfo> {
 public:
  // The text is a pattern with its tags still in it, and texts must already have its printed
  // object, or the filling fails. The order matters: filling comes before NextFile, so a failed
  // fill creates no folder or file, and the path is listed only after the file is written.
  HRESULT Preview(HWND, IUnknown*, IUnknown* texts, BSTR text) override {
    const std::wstring pattern = text ? std::wstring(text, SysStringLen(text)) : L"";
    return hp::run_call(CLSID_HostTextPreview, iid_of<IHostTextPreview>(), 4, L"\"" + pattern + L"\"",
                        [&](std::wstring& answer) -> HRESULT {
      if (!texts) com::throw_error(E_POINTER, L"Nie podano komponentu treści.");
      ComPtr<IHostTextFiller> filler;
      if (FAILED(texts->QueryInterface(iid_of<IHostTextFiller>(), filler.put_void())))
        com::throw_error(E_NOINTERFACE, L"Komponent treści nie wypełnia tekstu.");
      com::Bstr filled;
      com::throw_if_failed(filler->FillText(text, filled.put()));
      const fs::path file = NextFile();
      write_html_file(file, PreviewHtml(filled.str()), L"podglądu treści");
      {
        PreviewState& s = preview_state();
        std::lock_guard g(s.m);
        s.files.push_back(file);
      }
      hp::answer(answer, [&] { return file.wstring(); });
      return S_OK;
    });
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == iid_of<IHostTextPreview>() ? S_OK : S_FALSE;
  }

 private:
  // Copies the folder under the lock and does the disk work after releasing it, so a slow disk
  // does not hold up the other users of the state.
  static fs::path NextFile() {
    fs::path folder;
    {
      PreviewState& s = preview_state();
      std::lock_guard g(s.m);
      folder = s.folder;
    }
    if (folder.empty()) folder = settings::default_folder() / "podglad";
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(folder, ec);
    if (ec) com::throw_error(E_FAIL, L"Nie można utworzyć folderu podglądu " + folder.wstring() + L".");
    // A new name for each preview: an earlier one may still be open.
    for (int n = 1;; ++n) {
      fs::path file = folder / ("tresc-" + std::to_string(n) + ".html");
      if (!fs::exists(file, ec)) return file;
    }
  }
};

}  // namespace

// The filled text is escaped, so a "<" from a name or a pattern shows as a character and does not
// become markup.
std::wstring PreviewHtml(const std::wstring& filled) {
  return L"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Podgląd treści</title></head>\n<body>\n<p>" +
         html_escaped(filled) + L"</p>\n</body></html>\n";
}

DWORD register_text_preview() {
  return com::register_class(CLSID_HostTextPreview, L"Pavento.HostPodgladTresci.1", L"Pavento.HostPodgladTresci",
                             [](REFIID r, void** p) { return com::create_instance<TextPreview>(nullptr, r, p); });
}

// Applies from the next preview on; an empty path brings back the default folder.
void set_preview_folder(std::filesystem::path folder) {
  PreviewState& s = preview_state();
  std::lock_guard g(s.m);
  s.folder = std::move(folder);
}

// Returns a copy, so the caller can go through it without the lock while new previews are added.
std::vector<std::filesystem::path> previews() {
  PreviewState& s = preview_state();
  std::lock_guard g(s.m);
  return s.files;
}

// Empties the list only. The files stay on disk, so with tresc-1 and tresc-2 still there the next
// preview is tresc-3.
void clear_previews() {
  PreviewState& s = preview_state();
  std::lock_guard g(s.m);
  s.files.clear();
}

DWORD register_text_component() {
  return com::register_class(CLSID_HostTextComponent, L"Pavento.HostTresc.1", L"Pavento.HostTresc",
                             [](REFIID r, void** p) { return com::create_instance<TextComponent>(nullptr, r, p); });
}

}  // namespace host::texts
