// The dialog library's add button ("bro_addbtn"): a button beside a combo box
// that creates an object of a class through the object's own window and, once
// it is saved, offers it in the combo box.
//
// A dialog binds the button once by sending it BRO_ADDBTN_BIND with lParam
// pointing at a BRO_ADDBTN_INFO, of which the button keeps copies; it answers
// TRUE, or FALSE for a block without a combo box or class. Pressed, it creates
// the class (CoCreateInstance, OleRun) for IPtxItem, makes the object new
// with the provider and the creation value (IPtxItem::New), runs its edit
// window (IPtxItemView::OpenView) over the dialog, and when that saved it
// (S_OK) adds the object's text (IPtxText) with its id (IPtxData, VT_I4) as
// item data to the combo box, selects it and tells the dialog that the
// selection changed (CBN_SELCHANGE). A window closed without saving changes
// nothing; a failure is told in a message box over the dialog. An unbound
// button does nothing.
#pragma once

#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/ui/controls.h"

constexpr UINT BRO_ADDBTN_BIND = 0x8014;  // WM_APP + 0x14

struct BRO_ADDBTN_INFO {
  HWND hwndCombo = nullptr;       // the combo box the new object joins
  CLSID clsid{};                  // the class of the objects it creates
  VARIANT creation{};             // passed to IPtxItem::New unchanged
  IUnknown* provider = nullptr;   // the host data provider (host instance)
  LONG reserved = 0;
};

class PAVENTO_API CBroAddButton : public ui::CButton {
 public:
  CBroAddButton();
  ~CBroAddButton() override;

  bool IsBound() const { return combo_ != nullptr; }
  // The binding as the dialog gave it.
  HWND GetCombo() const { return combo_; }
  const CLSID& GetClass() const { return clsid_; }
  const com::Variant& GetCreation() const { return creation_; }
  IUnknown* GetProvider() const { return provider_.get(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(int code, LRESULT* result) override;
  // It draws a plus: it adds an entry to its combo box.
  std::wstring Glyph() const override { return L"+"; }
  std::wstring Tip() const override { return L"Dodaj"; }

  // What a press does; the result of the object's window (S_OK added,
  // S_FALSE closed), or the failure that was told.
  HRESULT AddObject();

 private:
  HWND combo_ = nullptr;
  CLSID clsid_{};
  com::Variant creation_;
  com::ComPtr<IUnknown> provider_;
};
