// CLpEwidDlg, "Ewidencja list płac": the register of every payroll list
// (template 16627) over the register's grid, with links that edit, show,
// delete, print, approve and cancel the approval of the lists, and a button
// that closes the window handing the current list's id back to its caller
// (ChosenListId; 0 after any other close).
//
// Edit, show, delete and print act on one list: several selected rows are
// refused with "Proszę wybrać jedną listę płac.", none does nothing, no
// current row says "Proszę wybrać listę płac.". Approve and cancel act on
// every selected list in turn: approval stops at the first failure, the
// cancel loop goes on past a list whose handed-over state the host refuses
// (E_ACCESSDENIED, then host operation 1027 is asked so that the user is
// told). Deleting asks, holds the host's state off (HostStateGuard on the
// host's window object), asks the rights 4131, 4130, 4124 and 4123 in that
// order (the first refusal ends it) and deletes the list with its payouts.
// Every list operation goes through the list object; the register writes
// nothing itself. Messages go through the host instance titled "Listy płac".
// F5 in the grid, without Ctrl, Shift or Alt, reloads it. Without a host
// instance the window closes at once (IDCANCEL).
#pragma once

#include "platform/com/ptr.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"
#include "platform/ui/flex.h"

namespace payroll::lists {

namespace lpewid {
inline constexpr UINT kDialog = 16627;
inline constexpr UINT kStrip = 2023, kGrid = 2027;
inline constexpr UINT kEdit = 2256, kDelete = 2258, kShow = 2263, kPrint = 2051, kApprove = 2260, kCancel = 2262;
inline constexpr UINT kChoose = 2012;
inline constexpr wchar_t kTitle[] = L"Listy płac";
inline constexpr wchar_t kChooseOne[] = L"Proszę wybrać jedną listę płac.";
inline constexpr wchar_t kChooseList[] = L"Proszę wybrać listę płac.";
inline constexpr wchar_t kDeleteQuestion[] = L"Czy usunąć listę płac?";
// Host operations: editing and deleting a payout, editing and deleting a list.
inline constexpr LONG kEditPayout = 4130, kDeletePayout = 4131, kEditList = 4123, kDeleteList = 4124;
}  // namespace lpewid

class CLpEwidDlg : public CPtxDialog {
 public:
  CLpEwidDlg(IUnknown* instance, ::ui::CWnd* parent);
  const wchar_t* GetHelpTopic() const override { return L"Ewidencja_list_plac"; }
  void AddFlexConstraints() override;
  ~CLpEwidDlg() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  void OnLoadData(CPtxDataExchange& dx) override;

  LONG ChosenListId() const { return chosen_; }
  CListCnt& Container() { return cnt_; }
  CBaseGrid* Grid() const { return cnt_.GetGrid(); }

  void Edit();
  void Show();
  void Delete();
  void Print();
  void Approve();
  void CancelApproval();
  void ChooseAndClose();

 private:
  ::ui::FlexLayout flex_;
  // The one list the command acts on; false (the user told) when there is none.
  bool OneList(LONG* id, bool wait);
  void Tell(const std::wstring& text, ::ui::CWnd* owner = nullptr);
  void TellError(HRESULT hr, IUnknown* object, REFIID iid);
  HWND GridWindow() const;

  com::ComPtr<IUnknown> instance_;
  CListCnt cnt_;
  bool attached_ = false;
  LONG chosen_ = 0;
};

}  // namespace payroll::lists
