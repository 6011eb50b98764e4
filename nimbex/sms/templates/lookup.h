// CCoSMSTemplateLookup, the selection list of SMS templates, served as
// CoSMSTemplateLookup. Its parameter is the object type of the message
// (0 to 6, a 32-bit integer); it lists the templates of that type and of
// type 0 with their category, and returns the chosen template's id and
// name (empty for a NULL name).
//
// Its window adds, corrects, shows and duplicates a template on the way
// (links, the grid's menu and the keys Insert, F4, F3 and Ctrl+D), each
// after the right of the template object (add 9820, edit 9821, show 9822,
// duplicate 9820). A new template takes the list's object type. A failure
// of the template's New, Load, copy or window is told by the host with the
// title "Błąd"; no current row, or any other failure, does nothing.
#pragma once

#include "base/service/lookup.h"
#include "platform/ui/menu.h"
#include "platform/ui/flex.h"

// Tells a caller that the list is the SMS template list; no methods.
struct ISMSTemplateLookup : IUnknown {
 protected:
  ~ISMSTemplateLookup() = default;
};
PAVENTO_IID(ISMSTemplateLookup, "{CCDB122B-D189-42ED-9476-59F744BED63D}");

namespace nimbex {

inline constexpr CLSID CLSID_CoSMSTemplateLookup = make_guid("{CE1E1290-1141-423B-A80B-2B48CC3DC7D9}");

namespace smslookup {
inline constexpr UINT kDialog = 1746, kStrip = 1660, kGrid = 1257, kAdd = 1208, kEdit = 1370, kShow = 1365,
                      kDuplicate = 1374, kMenu = 3109;
inline constexpr LONG kRightAdd = 9820, kRightEdit = 9821, kRightShow = 9822;
inline constexpr wchar_t kSection[] = L"SMS.Lookups.Template";
inline constexpr wchar_t kHelpTopic[] = L"Szablon_wiadomosci_SMS";
}  // namespace smslookup

class CCoSMSTemplateLookup;

class CSMSTemplateLookupDlg : public CPtxLookupDlg {
 public:
  CSMSTemplateLookupDlg(CCoSMSTemplateLookup* lookup, ::ui::CWnd* parent);
  void AddFlexConstraints() override;
  const wchar_t* GetHelpTopic() const override { return smslookup::kHelpTopic; }

  void SetupGrid() override;
  std::wstring GetExtraCondition() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The grid's menu ("Lookup"): add, edit, show, duplicate.
  static ::ui::CMenu MakeMenu();
  // Opens the menu and runs the command chosen (a right click on the grid).
  void ShowContextMenu();

  void OnAdd();
  void OnEdit();
  void OnShow();
  void OnDuplicate();

 private:
  ::ui::FlexLayout flex_;
  enum class Step { Load, Copy };
  // The template object made for a command, its type set; null on a failure.
  com::ComPtr<IPtxItem> MakeTemplate();
  bool Allowed(LONG right);
  // The current row's id; false without one or when it is not an integer.
  bool CurrentId(LONG* id);
  // The failure told through the host, titled "Błąd".
  void Report(HRESULT hr);
  // Opens a template made from the current row (loaded or copied).
  void OpenFromRow(Step step, bool modal);
  // After a new template's window: its row added, or the grid read again.
  void ShowNew(IPtxItem* item);

  CCoSMSTemplateLookup* list_;
};

class CCoSMSTemplateLookup final : public CComPtxLookup, public ISMSTemplateLookup {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CComPtxLookup::AddRef(); }
  ULONG Release() override { return CComPtxLookup::Release(); }

  int ShowDialog(::ui::CWnd* parent) override;
  void FillResultRow(db::Recordset* row) override;

  // The object type of the parameter; 0 when it is not an integer.
  LONG ObjectType() const;
};

// Serves CoSMSTemplateLookup from the module's object map.
void UseSmsTemplateLookup();

}  // namespace nimbex
