/*
 * Shows a modal list of a grid definition's named filters and returns the name picked.
 * ChooseFilter reads the names over the provider's connection, hands them to PanelDlg with the
 * current one, and takes Chosen() after OK. List row 0 is a fixed line for no filter, so list
 * positions run one ahead of names_; OnInitDialog and OnOK both depend on that shift.
 */
#include "base/object/connection.h"
#include "host/customtabs/griddef.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace host::customtabs {

namespace {

constexpr const wchar_t* kAllRows = L"(wszystkie wiersze)";

// The names come in grf_Id order, not alphabetically. A key with no definition gives an empty
// vector and no error, so the panel then offers only the all-rows line.
std::vector<std::wstring> named_filters(db::Connection& c, const std::wstring& key) {
  auto rs = c.Execute(L"SELECT f.grf_Nazwa FROM fo_SiatkaFiltr f JOIN fo_SiatkaDefinicja d ON d.fsd_Id = "
                      L"f.grf_IdDefinicji WHERE d.fsd_Klucz = ? ORDER BY f.grf_Id",
                      {com::Variant(key)});
  std::vector<std::wstring> names;
  for (; rs && !rs->EndOfFile(); rs->MoveNext()) names.push_back(rs->Fields()->Item(LONG{0})->Value().to_wstring());
  return names;
}

::ui::DialogTemplate panel_template() {
  ::ui::DialogTemplate t;
  t.caption = L"Filtry";
  t.controls = {{::ui::Kind::ListBox, kFilterPanelList}};
  t.controls.emplace_back(::ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(::ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij");
  return t;
}

class PanelDlg : public ::ui::CDialog {
 public:
  PanelDlg(std::vector<std::wstring> names, std::wstring current, ::ui::CWnd* parent)
      : ::ui::CDialog(panel_template(), parent), names_(std::move(names)), current_(std::move(current)) {}
  BOOL OnInitDialog() override {
    const BOOL r = ::ui::CDialog::OnInitDialog();
    if (auto* list = GetDlgItemAs<::ui::CListBox>(kFilterPanelList)) {
      list->AddString(kAllRows);
      // With names A and B and current B, the match at i = 1 selects row 2. A current name that is
      // empty or no longer stored leaves 0, the all-rows line.
      int at = 0;
      for (size_t i = 0; i < names_.size(); ++i) {
        list->AddString(names_[i]);
        if (names_[i] == current_) at = static_cast<int>(i) + 1;
      }
      list->SetCurSel(at);
    }
    return r;
  }
  void OnOK() override {
    auto* list = GetDlgItemAs<::ui::CListBox>(kFilterPanelList);
    // GetCurSel gives -1 when nothing is selected; the at > 0 test treats that like row 0 and
    // yields an empty name. Row 2 yields names_[1].
    const int at = list ? list->GetCurSel() : 0;
    chosen_ = at > 0 && static_cast<size_t>(at) <= names_.size() ? names_[static_cast<size_t>(at) - 1] : L"";
    ::ui::CDialog::OnOK();
  }
  const std::wstring& Chosen() const { return chosen_; }

 private:
  std::vector<std::wstring> names_;
  std::wstring current_, chosen_;
};

::ui::CWnd* owner_of(IUnknown* window) {
  com::ComPtr<IOleWindow> w;
  HWND h = nullptr;
  // A null window, or one without IOleWindow, leaves h null, and the dialog is then made with a
  // null parent.
  if (window && SUCCEEDED(window->QueryInterface(iid_of<IOleWindow>(), w.put_void())) && w) w->GetWindow(&h);
  return h ? ::ui::CWnd::FromHandle(h) : nullptr;
}

class FilterPanel final
    : public com::Object<ICustomGridFilterPanel, com::SupportErrorInfo<ICustomGridFilterPanel>> {
 public:
  // The result code tells two outcomes apart: S_FALSE means the panel was closed without OK, while
  // S_OK with no text means all rows were chosen. The caller owns the returned string.
  HRESULT ChooseFilter(IUnknown* provider, BSTR key, BSTR current, IUnknown* window, BSTR* chosen) override {
    if (!chosen) return E_POINTER;
    *chosen = nullptr;
    return com::guard([&]() -> HRESULT {
      auto c = pavento::RequireFactoryConnection(provider);
      PanelDlg dlg(named_filters(*c, com::Bstr(key).str()), com::Bstr(current).str(), owner_of(window));
      if (dlg.DoModal() != IDOK) return S_FALSE;
      *chosen = com::Bstr(dlg.Chosen()).detach();
      return S_OK;
    }, IID_ICustomGridFilterPanel);
  }
};

}  // namespace

HRESULT create_grid_filter_panel(REFIID riid, void** ppv) {
  auto object = com::make<FilterPanel>();
  return object->QueryInterface(riid, ppv);
}

}  // namespace host::customtabs
