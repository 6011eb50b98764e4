// The Driver stands where the user is: modal dialogs, property sheets,
// wizards, message boxes, popup menus and progress windows hand themselves to
// the calling thread's Driver. In tests a ScriptDriver plays a script of user
// actions; elsewhere a DefaultDriver takes the default answers and logs.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

class CDialog;
class CMenu;
class CProgressWnd;
struct MessageBoxInfo;

// What the user (or the script) asked for that the window does not offer.
class PAVENTO_API DriverError : public std::runtime_error {
 public:
  explicit DriverError(std::wstring message, bool recorded = false);
  const std::wstring& message() const { return message_; }
  // Already recorded by the ScriptDriver that threw it.
  bool recorded() const { return recorded_; }

 private:
  std::wstring message_;
  bool recorded_;
};

class PAVENTO_API Driver {
 public:
  virtual ~Driver();
  // A modal dialog (property sheets and wizards too) is open: act on it until it ends.
  virtual void RunDialog(CDialog& dlg) = 0;
  // A message box is shown: the button that answers it.
  virtual int AnswerMessageBox(const MessageBoxInfo& box) = 0;
  // A popup menu is shown: the command chosen, 0 for none.
  virtual UINT ChooseMenuItem(const CMenu& menu, CWnd* owner) = 0;
  // A progress window moved or changed its text.
  virtual void ProgressChanged(CProgressWnd& progress);
};

// The calling thread's driver: the innermost DriverScope's, else a
// DefaultDriver logging to stderr.
PAVENTO_API Driver& CurrentDriver();

// Sets the thread's driver for its lifetime.
class PAVENTO_API DriverScope {
 public:
  explicit DriverScope(Driver& driver);
  ~DriverScope();
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;

 private:
  Driver* previous_;
};

// What the user does to a dialog, as both drivers do it. Controls are found
// by id among the dialog's visible windows (the current page of a sheet
// first). Each throws DriverError naming the dialog, the control and what is
// wrong when the dialog does not offer it (no such control, hidden, disabled,
// read-only, not that kind of control, no such item).
namespace user {
PAVENTO_API void Type(CDialog& dlg, UINT id, std::wstring_view text);
PAVENTO_API void Choose(CDialog& dlg, UINT id, std::wstring_view text);
PAVENTO_API void ChooseIndex(CDialog& dlg, UINT id, int index);
PAVENTO_API void Tick(CDialog& dlg, UINT id, int state);
PAVENTO_API void Radio(CDialog& dlg, UINT id);
// A button, hyperlink or toolbar button.
PAVENTO_API void Press(CDialog& dlg, UINT id);
PAVENTO_API void PickRow(CDialog& dlg, UINT id, int row);
// Clicks the head of a grid's column: the grid sorts its rows by it.
PAVENTO_API void SortColumn(CDialog& dlg, UINT id, int col);
// Clicks the up arrow of a spin control `steps` times (down for steps below 0).
PAVENTO_API void Spin(CDialog& dlg, UINT id, int steps);
// Right-clicks a control (on a grid, on the row, -1 for none).
PAVENTO_API void RightClick(CDialog& dlg, UINT id, int row = -1);
// Rests the pointer on a control: its tool-tip request (WM_TOOLTIP_REQUEST,
// the control in lParam) goes to the control, then up its parents until one
// answers; the answer shows as the balloon of the control (GetBalloon).
PAVENTO_API void Hover(CDialog& dlg, UINT id);
// Presses a key in a control (id 0: in the dialog itself) as the pump
// delivers it: WM_KEYDOWN (WM_SYSKEYDOWN with Alt) through the pre-translate
// walk, then to the control; the modifiers (MOD_...) are held meanwhile.
PAVENTO_API void Key(CDialog& dlg, UINT id, UINT vk, UINT modifiers = 0);
// Closes the dialog as the user does (its Cancel button, or the close box
// when it has none).
PAVENTO_API void Cancel(CDialog& dlg);
// Clicks a tab of a property sheet (not of a wizard).
PAVENTO_API void TurnToPage(CDialog& dlg, int index);
PAVENTO_API void TurnToPage(CDialog& dlg, std::wstring_view caption);
// Whether the dialog offers a visible, enabled button (or toolbar button) of that id.
PAVENTO_API bool CanPress(CDialog& dlg, UINT id);
}  // namespace user

using LogSink = std::function<void(const std::wstring&)>;
PAVENTO_API LogSink StderrSink();
// Appends each line to `lines`, which must outlive the sink.
PAVENTO_API LogSink CollectInto(std::vector<std::wstring>& lines);

// Presses the default button of each dialog (Next until Finish in a wizard),
// then Cancel, and at last closes the dialog with IDCANCEL; answers each
// message box with its default button; dismisses popup menus. Logs each.
class PAVENTO_API DefaultDriver : public Driver {
 public:
  explicit DefaultDriver(LogSink sink = StderrSink());
  void RunDialog(CDialog& dlg) override;
  int AnswerMessageBox(const MessageBoxInfo& box) override;
  UINT ChooseMenuItem(const CMenu& menu, CWnd* owner) override;
  void ProgressChanged(CProgressWnd& progress) override;

 private:
  void Log(const std::wstring& line);
  LogSink sink_;
  std::wstring lastProgress_;
};

// A script of user actions, played in order: each dialog the code runs takes
// the steps until it ends, each message box takes the next Answer step, each
// popup menu the next ChooseMenuItem step. A step the window does not offer,
// a message box or menu nobody expected, or a dialog left open when the
// script ends is an error: recorded and thrown as DriverError.
class PAVENTO_API ScriptDriver : public Driver {
 public:
  ScriptDriver();
  ~ScriptDriver() override;

  ScriptDriver& Type(UINT id, std::wstring text);
  ScriptDriver& Choose(UINT id, std::wstring text);
  ScriptDriver& ChooseIndex(UINT id, int index);
  ScriptDriver& Tick(UINT id, bool ticked = true);
  ScriptDriver& Untick(UINT id) { return Tick(id, false); }
  ScriptDriver& TickIndeterminate(UINT id);
  ScriptDriver& Radio(UINT id);
  ScriptDriver& Press(UINT id);
  ScriptDriver& PickRow(UINT gridId, int row);
  ScriptDriver& SortColumn(UINT gridId, int col);
  ScriptDriver& SpinUp(UINT id, int steps = 1);
  ScriptDriver& SpinDown(UINT id, int steps = 1) { return SpinUp(id, -steps); }
  ScriptDriver& RightClick(UINT id, int row = -1);
  ScriptDriver& Hover(UINT id);
  ScriptDriver& Key(UINT id, UINT vk, UINT modifiers = 0);
  // Answers the next message box with a button; when `expect` is given, the
  // box's text must contain it.
  ScriptDriver& Answer(int button, std::wstring expect = {});
  ScriptDriver& Cancel();
  ScriptDriver& TurnToPage(int index);
  ScriptDriver& TurnToPage(std::wstring caption);
  // Chooses a command of the next popup menu (0: dismisses it).
  ScriptDriver& ChooseMenuItem(UINT id);
  // Presses Cancel of a progress window once it reaches the position.
  ScriptDriver& CancelProgress(int atPos = 0);
  // A custom step on the open dialog.
  ScriptDriver& Do(std::wstring what, std::function<void(CDialog&)> fn);
  // Pumps the dialog's messages until the condition holds; an error after the timeout.
  ScriptDriver& WaitFor(std::wstring what, std::function<bool(CDialog&)> condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // The errors so far and, when there were none, the steps never used; the
  // script is emptied.
  std::vector<std::wstring> TakeFailures();
  const std::vector<std::wstring>& Errors() const { return errors_; }
  size_t StepsLeft() const;

  void RunDialog(CDialog& dlg) override;
  int AnswerMessageBox(const MessageBoxInfo& box) override;
  UINT ChooseMenuItem(const CMenu& menu, CWnd* owner) override;
  void ProgressChanged(CProgressWnd& progress) override;

 private:
  struct Step;
  ScriptDriver& Add(Step step);
  [[noreturn]] void Fail(std::wstring message);
  std::wstring StepName(size_t index) const;
  void Perform(Step& step, CDialog& dlg);
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::vector<std::wstring> errors_;
};

}  // namespace ui
