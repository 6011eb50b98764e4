/*
 * Plays the part of the user for dialogs, message boxes, popup menus and progress windows. The
 * functions in namespace user each find a control, check that a person could use it and perform
 * one action, throwing DriverError if not. DefaultDriver takes default choices and logs them,
 * while ScriptDriver consumes a queue of steps through a single cursor, next_, shared by its
 * callbacks. CurrentDriver picks the driver of the innermost DriverScope on the calling thread. A
 * script's failures are recorded as well as thrown, and TakeFailures collects them and resets the
 * script at the end.
 */
#include "platform/ui/driver.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/progress.h"
#include "platform/ui/sheet.h"

namespace ui {

// The base class is initialised first, so Utf8 reads the message before it is moved into message_.
// The recorded flag says that the text is already in a script's error list and must not be added
// again.
DriverError::DriverError(std::wstring message, bool recorded)
    : std::runtime_error(Utf8(message)), message_(std::move(message)), recorded_(recorded) {}

Driver::~Driver() = default;
void Driver::ProgressChanged(CProgressWnd&) {}

namespace {

// Not owned. Null means that no scope is active on this thread, and CurrentDriver then uses its
// fallback.
thread_local Driver* t_driver = nullptr;

std::wstring Quote(std::wstring_view t) { return L"\"" + std::wstring(t) + L"\""; }

[[noreturn]] void Refuse(const CDialog& dlg, const std::wstring& what) {
  throw DriverError(dlg.Describe() + L": " + what);
}

// Walks the whole tree, parents before their children, and keeps every match, since several pages
// of a sheet may use the same id. It goes on below a match too.
void Collect(const CWnd& w, UINT id, std::vector<CWnd*>& out) {
  for (CWnd* c : w.GetChildren()) {
    if (c->GetDlgCtrlID() == id && c->IsChild()) out.push_back(c);
    Collect(*c, id, out);
  }
}

// The control of that id the user can see: the current page's first.
CWnd* Locate(CDialog& dlg, UINT id, bool mustExist = true) {
  std::vector<CWnd*> found;
  Collect(dlg, id, found);
  for (CWnd* c : found)
    if (c->IsWindowVisible()) return c;
  // With mustExist false, a missing control and a hidden one both give null. Callers that need to
  // know which it was call again with true and let the error say so.
  if (!mustExist) return nullptr;
  // The cast makes an id such as IDC_STATIC print as -1 and not as 4294967295.
  if (found.empty()) Refuse(dlg, L"there is no control with id " + std::to_wstring(static_cast<int>(id)));
  Refuse(dlg, found.front()->Describe() + L" is hidden");
}

// Read-only matters only for actions that change a value. Clicks, row picks, sorting and keys pass
// false and are still allowed on a read-only control.
void CheckUsable(CDialog& dlg, CWnd& c, bool editing) {
  if (!c.IsEnabledForUser()) Refuse(dlg, c.Describe() + L" is disabled");
  if (editing && c.IsReadOnly()) Refuse(dlg, c.Describe() + L" is read-only");
}

UserTarget& Target(CDialog& dlg, CWnd& c) {
  auto* t = dynamic_cast<UserTarget*>(&c);
  if (!t) Refuse(dlg, c.Describe() + L" cannot be used");
  return *t;
}

// The User... methods return an empty string on success and otherwise the reason for refusing,
// which becomes an error naming the dialog and the control.
void Done(CDialog& dlg, CWnd& c, const std::wstring& why) {
  if (!why.empty()) Refuse(dlg, c.Describe() + L": " + why);
}

// Toolbar buttons are found through their bar, not as child windows. The bar must be visible, but
// the button found may be hidden or disabled, so callers have to check that themselves.
CToolBar* ToolbarWith(CDialog& dlg, UINT id) {
  std::vector<CToolBar*> bars;
  std::vector<const CWnd*> todo{&dlg};
  while (!todo.empty()) {
    const CWnd* w = todo.back();
    todo.pop_back();
    for (CWnd* c : w->GetChildren()) {
      if (auto* tb = dynamic_cast<CToolBar*>(c); tb && tb->IsWindowVisible() && tb->FindButton(id)) return tb;
      todo.push_back(c);
    }
  }
  return nullptr;
}

CPropertySheet& Sheet(CDialog& dlg) {
  auto* sheet = dynamic_cast<CPropertySheet*>(&dlg);
  if (!sheet) Refuse(dlg, L"it is not a property sheet, it has no pages to turn to");
  if (sheet->IsWizardMode()) Refuse(dlg, L"it is a wizard: its pages are turned with Back and Next");
  return *sheet;
}

}  // namespace

Driver& CurrentDriver() {
  if (t_driver) return *t_driver;
  // Created on a thread's first use without a scope and kept until the thread ends, so the
  // returned reference stays valid and its address does not change.
  thread_local DefaultDriver fallback;
  return fallback;
}

// The old pointer is saved before it is replaced. Scopes must end in reverse order on the thread
// that opened them, or the wrong driver is restored; the driver must outlive its scope.
DriverScope::DriverScope(Driver& driver) : previous_(t_driver) { t_driver = &driver; }
DriverScope::~DriverScope() { t_driver = previous_; }

namespace user {

// The pattern for most actions here: Locate throws rather than return null, so dereferencing is
// fine, then usability is checked before the control is asked to act.
void Type(CDialog& dlg, UINT id, std::wstring_view text) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, true);
  Done(dlg, c, Target(dlg, c).UserType(text));
}

void Choose(CDialog& dlg, UINT id, std::wstring_view text) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, true);
  Done(dlg, c, Target(dlg, c).UserChoose(text));
}

void ChooseIndex(CDialog& dlg, UINT id, int index) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, true);
  Done(dlg, c, Target(dlg, c).UserChooseIndex(index));
}

void Tick(CDialog& dlg, UINT id, int state) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, true);
  Done(dlg, c, Target(dlg, c).UserTick(state));
}

void Radio(CDialog& dlg, UINT id) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, true);
  auto* b = dynamic_cast<CButton*>(&c);
  if (!b || !b->IsRadioButton()) Refuse(dlg, c.Describe() + L" is not a radio button");
  Done(dlg, c, b->UserClick());
}

void Press(CDialog& dlg, UINT id) {
  // The first lookup is lenient because the id may belong to a toolbar button. If no toolbar has
  // it either, the strict lookup further down throws, telling a missing control from a hidden one.
  CWnd* c = Locate(dlg, id, false);
  if (!c) {
    if (CToolBar* tb = ToolbarWith(dlg, id)) {
      const CToolBar::Button* b = tb->FindButton(id);
      if (!b->visible) Refuse(dlg, L"toolbar button " + std::to_wstring(id) + L" is hidden");
      if (!b->enabled || !tb->IsEnabledForUser()) Refuse(dlg, L"toolbar button " + std::to_wstring(id) + L" is disabled");
      tb->ClickButton(id);
      return;
    }
    c = Locate(dlg, id);
  }
  CheckUsable(dlg, *c, false);
  // Check boxes and radio buttons are refused so that scripts state the wanted state with Tick or
  // Radio. Targets that are not a CButton go straight to UserClick.
  if (auto* b = dynamic_cast<CButton*>(c); b && !b->IsPushButton())
    Refuse(dlg, c->Describe() + L" is not a push button: tick it or choose it");
  Done(dlg, *c, Target(dlg, *c).UserClick());
}

void PickRow(CDialog& dlg, UINT id, int row) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, false);
  Done(dlg, c, Target(dlg, c).UserPickRow(row));
}

void SortColumn(CDialog& dlg, UINT id, int col) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, false);
  Done(dlg, c, Target(dlg, c).UserSortColumn(col));
}

void Spin(CDialog& dlg, UINT id, int steps) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, false);
  Done(dlg, c, Target(dlg, c).UserArrows(steps));
}

void RightClick(CDialog& dlg, UINT id, int row) {
  CWnd& c = *Locate(dlg, id);
  CheckUsable(dlg, c, false);
  Done(dlg, c, Target(dlg, c).UserRightClick(row));
}

// There is no check for being enabled, so a disabled control can be hovered over; a hidden one is
// still refused by Locate.
void Hover(CDialog& dlg, UINT id) {
  CWnd* c = Locate(dlg, id);
  c->SendMessage(WM_TOOLTIP_REQUEST, 0, reinterpret_cast<LPARAM>(c));
}

void Key(CDialog& dlg, UINT id, UINT vk, UINT modifiers) {
  // An id of 0 sends the key to the dialog itself, with no usability check.
  CWnd* c = &dlg;
  if (id) {
    c = Locate(dlg, id);
    CheckUsable(dlg, *c, false);
  }
  PressKey(c->GetSafeHwnd(), vk, modifiers);
}

void Cancel(CDialog& dlg) {
  std::vector<CWnd*> found;
  Collect(dlg, IDCANCEL, found);
  // A dialog without a Cancel button is sent the command directly. If there is one, even hidden or
  // disabled, the request goes through Press and can be refused.
  if (found.empty()) {
    dlg.SendCommand(IDCANCEL, BN_CLICKED);
    return;
  }
  Press(dlg, IDCANCEL);
}

void TurnToPage(CDialog& dlg, int index) {
  CPropertySheet& sheet = Sheet(dlg);
  if (index < 0 || index >= sheet.GetPageCount())
    Refuse(dlg, L"it has no page " + std::to_wstring(index) + L" (" + std::to_wstring(sheet.GetPageCount()) + L" pages)");
  // Turning goes through the tab control like any other choice, so a disabled tab control refuses
  // it too.
  ChooseIndex(dlg, AFX_IDC_TAB_CONTROL, index);
}

void TurnToPage(CDialog& dlg, std::wstring_view caption) {
  CPropertySheet& sheet = Sheet(dlg);
  std::wstring key = FoldCase(caption), pages;
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    // Captions match without regard to case, and the first match wins if two are equal. The
    // captions passed on the way are gathered for the error below, which therefore lists all
    // pages.
    if (FoldCase(sheet.GetPage(i)->GetCaption()) == key) return TurnToPage(dlg, i);
    pages += (i ? L", " : L"") + Quote(sheet.GetPage(i)->GetCaption());
  }
  Refuse(dlg, L"it has no page " + Quote(caption) + L" (pages: " + pages + L")");
}

// The question to ask before Press: missing, hidden and disabled all give false instead of an
// error. It does not check the button type, so Press may still refuse a check box.
bool CanPress(CDialog& dlg, UINT id) {
  if (CWnd* c = Locate(dlg, id, false)) return c->IsEnabledForUser();
  if (CToolBar* tb = ToolbarWith(dlg, id)) {
    const CToolBar::Button* b = tb->FindButton(id);
    return b->visible && b->enabled && tb->IsEnabledForUser();
  }
  return false;
}

}  // namespace user

// ---- DefaultDriver ---------------------------------------------------------

LogSink StderrSink() {
  return [](const std::wstring& line) { std::fprintf(stderr, "%s\n", Utf8(line).c_str()); };
}

// The sink keeps a reference to lines, so the vector must outlive every driver that holds the
// sink.
LogSink CollectInto(std::vector<std::wstring>& lines) {
  return [&lines](const std::wstring& line) { lines.push_back(line); };
}

DefaultDriver::DefaultDriver(LogSink sink) : sink_(std::move(sink)) {}

void DefaultDriver::Log(const std::wstring& line) {
  if (sink_) sink_(line);
}

// Tries ever stronger ways to end the dialog: the default button (or the wizard's buttons), then
// Cancel, then EndDialog. Each is tried only while the dialog is still open, so it has ended on
// return unless something throws.
void DefaultDriver::RunDialog(CDialog& dlg) {
  Log(dlg.Describe() + L" shown");
  PumpMessages();
  auto press = [&](UINT id) {
    // The button text is read and logged before the press, since the press may end the dialog.
    // Pumping afterwards lets posted messages take effect before the caller looks at IsEnded.
    std::wstring name = dlg.FindDescendant(id) ? dlg.FindDescendant(id)->GetWindowText() : std::wstring();
    Log(dlg.Describe() + L": pressed " + Quote(name) + L" (" + std::to_wstring(id) + L")");
    user::Press(dlg, id);
    PumpMessages();
  };
  auto* sheet = dynamic_cast<CPropertySheet*>(&dlg);
  if (sheet && sheet->IsWizardMode()) {
    // The bound stops a wizard whose pages lead round in circles: with 3 pages k runs from 0 to 6,
    // so at most 7 presses. Finish is preferred over Next whenever it can be pressed.
    for (int k = 0; k <= 2 * sheet->GetPageCount() && !dlg.IsEnded(); ++k) {
      if (user::CanPress(dlg, ID_WIZFINISH)) {
        press(ID_WIZFINISH);
      } else if (user::CanPress(dlg, ID_WIZNEXT)) {
        int before = sheet->GetActiveIndex();
        press(ID_WIZNEXT);
        // Next left the same page active, so pressing it again would probably do the same. The
        // loop gives up and the code below cancels.
        if (sheet->GetActiveIndex() == before) break;
      } else {
        break;
      }
    }
  } else if (!dlg.IsEnded() && user::CanPress(dlg, dlg.GetDefID())) {
    press(dlg.GetDefID());
  }
  // An existing Cancel button that cannot be pressed is skipped, because user::Cancel would throw
  // on it. The dialog is then ended directly.
  if (!dlg.IsEnded() && (!dlg.FindDescendant(IDCANCEL) || user::CanPress(dlg, IDCANCEL))) {
    Log(dlg.Describe() + L": cancelled");
    user::Cancel(dlg);
    PumpMessages();
  }
  if (!dlg.IsEnded()) {
    Log(dlg.Describe() + L": closed");
    dlg.EndDialog(IDCANCEL);
  }
}

int DefaultDriver::AnswerMessageBox(const MessageBoxInfo& box) {
  Log(L"message box " + Quote(box.caption) + L": " + Quote(box.text) + L" answered " + ButtonName(box.defaultButton));
  return box.defaultButton;
}

UINT DefaultDriver::ChooseMenuItem(const CMenu& menu, CWnd*) {
  Log(L"popup menu of " + std::to_wstring(menu.GetMenuItemCount()) + L" items dismissed");
  return 0;
}

void DefaultDriver::ProgressChanged(CProgressWnd& progress) {
  // Changes of position alone are not logged, only a new text.
  if (progress.GetText() == lastProgress_) return;
  lastProgress_ = progress.GetText();
  Log(progress.Describe() + L": " + Quote(lastProgress_));
}

// ---- ScriptDriver ------------------------------------------------------------------

struct ScriptDriver::Step {
  // One struct holds every kind of step, and the kind decides which fields count. A new kind needs
  // a text in Describe and either a case in Perform or a callback that consumes it.
  enum class Kind { Type, Choose, ChooseIndex, Tick, Radio, Press, PickRow, SortColumn, Spin, RightClick, Hover, Key, Answer, Cancel,
                    TurnToPage, TurnToCaption, ChooseMenu, CancelProgress, Do, WaitFor };
  Step(Kind k, UINT i = 0, int number = 0, std::wstring t = {}) : kind(k), id(i), n(number), text(std::move(t)) {}
  Kind kind;
  UINT id = 0;
  // An index, row, column, tick state, button or progress position, depending on the kind. For
  // Spin the sign is the direction, and for Key it packs the key code in the low 16 bits with the
  // modifiers above.
  int n = 0;
  // The text to type or choose, a caption, the part expected in a message box, or for Do and
  // WaitFor the label used in errors.
  std::wstring text;
  std::function<void(CDialog&)> fn;
  std::function<bool(CDialog&)> condition;
  std::chrono::milliseconds timeout{0};

  std::wstring Describe() const {
    const std::wstring ctl = std::to_wstring(static_cast<int>(id));
    switch (kind) {
      case Kind::Type: return L"type " + Quote(text) + L" into " + ctl;
      case Kind::Choose: return L"choose " + Quote(text) + L" in " + ctl;
      case Kind::ChooseIndex: return L"choose item " + std::to_wstring(n) + L" in " + ctl;
      case Kind::Tick:
        return (n == BST_CHECKED ? L"tick " : n == BST_UNCHECKED ? L"untick " : L"set indeterminate ") + ctl;
      case Kind::Radio: return L"choose radio button " + ctl;
      case Kind::Press: return L"press " + ctl;
      case Kind::PickRow: return L"pick row " + std::to_wstring(n) + L" of grid " + ctl;
      case Kind::SortColumn: return L"sort grid " + ctl + L" by column " + std::to_wstring(n);
      case Kind::Spin:
        return std::wstring(n < 0 ? L"spin down " : L"spin up ") + ctl + L" " + std::to_wstring(n < 0 ? -n : n) +
               (n == 1 || n == -1 ? L" step" : L" steps");
      case Kind::Hover: return L"hover over " + ctl;
      case Kind::RightClick: return L"right-click " + (n >= 0 ? L"row " + std::to_wstring(n) + L" of " : L"") + ctl;
      case Kind::Key: {
        // Undoes the packing done in Key. For Ctrl+S, n is 0x20053: the upper part 2 is
        // MOD_CONTROL and the lower 0x53 is 83, so the text reads "press key Ctrl+83".
        const UINT mods = static_cast<UINT>(n) >> 16;
        return L"press key " + std::wstring(mods & MOD_CONTROL ? L"Ctrl+" : L"") + (mods & MOD_SHIFT ? L"Shift+" : L"") +
               (mods & MOD_ALT ? L"Alt+" : L"") + std::to_wstring(n & 0xFFFF) + L" in " + ctl;
      }
      case Kind::Answer:
        return L"answer a message box with " + std::wstring(ButtonName(n)) +
               (text.empty() ? L"" : L", expecting " + Quote(text));
      case Kind::Cancel: return L"cancel";
      case Kind::TurnToPage: return L"turn to page " + std::to_wstring(n);
      case Kind::TurnToCaption: return L"turn to page " + Quote(text);
      case Kind::ChooseMenu: return id ? L"choose menu item " + ctl : L"dismiss a popup menu";
      case Kind::CancelProgress: return L"cancel the progress at " + std::to_wstring(n);
      case Kind::Do: return text;
      case Kind::WaitFor: return L"wait for " + text;
    }
    return L"?";
  }
};

ScriptDriver::ScriptDriver() = default;
ScriptDriver::~ScriptDriver() = default;

ScriptDriver& ScriptDriver::Add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

ScriptDriver& ScriptDriver::Type(UINT id, std::wstring text) { return Add({Step::Kind::Type, id, 0, std::move(text)}); }
ScriptDriver& ScriptDriver::Choose(UINT id, std::wstring text) { return Add({Step::Kind::Choose, id, 0, std::move(text)}); }
ScriptDriver& ScriptDriver::ChooseIndex(UINT id, int index) { return Add({Step::Kind::ChooseIndex, id, index}); }
ScriptDriver& ScriptDriver::Tick(UINT id, bool ticked) {
  return Add({Step::Kind::Tick, id, ticked ? BST_CHECKED : BST_UNCHECKED});
}
ScriptDriver& ScriptDriver::TickIndeterminate(UINT id) { return Add({Step::Kind::Tick, id, BST_INDETERMINATE}); }
ScriptDriver& ScriptDriver::Radio(UINT id) { return Add({Step::Kind::Radio, id}); }
ScriptDriver& ScriptDriver::Press(UINT id) { return Add({Step::Kind::Press, id}); }
ScriptDriver& ScriptDriver::PickRow(UINT gridId, int row) { return Add({Step::Kind::PickRow, gridId, row}); }
ScriptDriver& ScriptDriver::SortColumn(UINT gridId, int col) { return Add({Step::Kind::SortColumn, gridId, col}); }
ScriptDriver& ScriptDriver::SpinUp(UINT id, int steps) { return Add({Step::Kind::Spin, id, steps}); }
ScriptDriver& ScriptDriver::RightClick(UINT id, int row) { return Add({Step::Kind::RightClick, id, row}); }
ScriptDriver& ScriptDriver::Hover(UINT id) { return Add({Step::Kind::Hover, id}); }
ScriptDriver& ScriptDriver::Key(UINT id, UINT vk, UINT modifiers) {
  // Both parts are masked so that they cannot overlap. The largest value is 0x7FFFF, so the int
  // stays positive and shifts back cleanly.
  return Add({Step::Kind::Key, id, static_cast<int>((vk & 0xFFFF) | ((modifiers & 0x7) << 16))});
}
ScriptDriver& ScriptDriver::Answer(int button, std::wstring expect) {
  return Add({Step::Kind::Answer, 0, button, std::move(expect)});
}
ScriptDriver& ScriptDriver::Cancel() { return Add({Step::Kind::Cancel}); }
ScriptDriver& ScriptDriver::TurnToPage(int index) { return Add({Step::Kind::TurnToPage, 0, index}); }
ScriptDriver& ScriptDriver::TurnToPage(std::wstring caption) {
  return Add({Step::Kind::TurnToCaption, 0, 0, std::move(caption)});
}
ScriptDriver& ScriptDriver::ChooseMenuItem(UINT id) { return Add({Step::Kind::ChooseMenu, id}); }
ScriptDriver& ScriptDriver::CancelProgress(int atPos) { return Add({Step::Kind::CancelProgress, 0, atPos}); }
ScriptDriver& ScriptDriver::Do(std::wstring what, std::function<void(CDialog&)> fn) {
  Step s{Step::Kind::Do, 0, 0, std::move(what)};
  s.fn = std::move(fn);
  return Add(std::move(s));
}
ScriptDriver& ScriptDriver::WaitFor(std::wstring what, std::function<bool(CDialog&)> condition,
                                    std::chrono::milliseconds timeout) {
  Step s{Step::Kind::WaitFor, 0, 0, std::move(what)};
  s.condition = std::move(condition);
  s.timeout = timeout;
  return Add(std::move(s));
}

// Cannot wrap below zero, because next_ is advanced only after a check that it is less than the
// number of steps.
size_t ScriptDriver::StepsLeft() const { return steps_.size() - next_; }

std::wstring ScriptDriver::StepName(size_t index) const {
  return L"script step " + std::to_wstring(index + 1) + L" (" + steps_[index].Describe() + L")";
}

void ScriptDriver::Fail(std::wstring message) {
  // Recorded before throwing, so the failure is still reported if code between here and the test
  // swallows the exception.
  errors_.push_back(message);
  throw DriverError(std::move(message), true);
}

std::vector<std::wstring> ScriptDriver::TakeFailures() {
  std::vector<std::wstring> out = std::move(errors_);
  errors_.clear();
  // Unused steps are reported only if nothing else failed, since a script that broke off naturally
  // leaves steps behind. With three steps and next_ at 2, only step 3 is named.
  if (out.empty())
    for (size_t i = next_; i < steps_.size(); ++i) out.push_back(StepName(i) + L" was never used");
  // The script starts afresh, so step numbers in later messages count from 1 again.
  steps_.clear();
  next_ = 0;
  return out;
}

void ScriptDriver::RunDialog(CDialog& dlg) {
  for (;;) {
    // Messages posted by the previous step are handled first, so a dialog closed by one of them
    // returns here and does not use up another step.
    PumpMessages();
    if (dlg.IsEnded()) return;
    if (next_ >= steps_.size()) Fail(dlg.Describe() + L" is still open, but the script has no steps left");
    const size_t index = next_;
    Step& step = steps_[index];
    // These three kinds are consumed by the other callbacks. Meeting one here means that the box,
    // menu or progress window it waits for did not appear. Fail throws, so no case runs into the
    // next.
    switch (step.kind) {
      case Step::Kind::Answer:
        Fail(StepName(index) + L" expects a message box, but " + dlg.Describe() + L" is open and shows none");
      case Step::Kind::ChooseMenu:
        Fail(StepName(index) + L" expects a popup menu, but " + dlg.Describe() + L" is open and shows none");
      case Step::Kind::CancelProgress:
        Fail(StepName(index) + L" expects a progress window, but " + dlg.Describe() + L" is open");
      default:
        break;
    }
    // Must come before Perform: a press may open a message box at once, and AnswerMessageBox then
    // reads next_ to find its own step. Left until later, it would find the press itself.
    ++next_;
    try {
      Perform(step, dlg);
    } catch (const DriverError& e) {
      // Errors raised by Fail in a nested callback are already listed and pass through unchanged.
      // Others, thrown by the user functions, get the step name in front and are recorded once.
      if (e.recorded()) throw;
      Fail(StepName(index) + L": " + e.message());
    }
  }
}

void ScriptDriver::Perform(Step& s, CDialog& dlg) {
  switch (s.kind) {
    case Step::Kind::Type: return user::Type(dlg, s.id, s.text);
    case Step::Kind::Choose: return user::Choose(dlg, s.id, s.text);
    case Step::Kind::ChooseIndex: return user::ChooseIndex(dlg, s.id, s.n);
    case Step::Kind::Tick: return user::Tick(dlg, s.id, s.n);
    case Step::Kind::Radio: return user::Radio(dlg, s.id);
    case Step::Kind::Press: return user::Press(dlg, s.id);
    case Step::Kind::PickRow: return user::PickRow(dlg, s.id, s.n);
    case Step::Kind::SortColumn: return user::SortColumn(dlg, s.id, s.n);
    case Step::Kind::Spin: return user::Spin(dlg, s.id, s.n);
    case Step::Kind::RightClick: return user::RightClick(dlg, s.id, s.n);
    case Step::Kind::Hover: return user::Hover(dlg, s.id);
    case Step::Kind::Key: return user::Key(dlg, s.id, static_cast<UINT>(s.n) & 0xFFFF, static_cast<UINT>(s.n) >> 16);
    case Step::Kind::Cancel: return user::Cancel(dlg);
    case Step::Kind::TurnToPage: return user::TurnToPage(dlg, s.n);
    case Step::Kind::TurnToCaption: return user::TurnToPage(dlg, s.text);
    case Step::Kind::Do: return s.fn(dlg);
    case Step::Kind::WaitFor: {
      const auto deadline = std::chrono::steady_clock::now() + s.timeout;
      for (;;) {
        // The condition is tested at least once, even with a timeout of 0, and only after pending
        // messages have been handled.
        PumpMessages();
        if (s.condition(dlg)) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
          throw DriverError(dlg.Describe() + L": it did not happen within " + std::to_wstring(s.timeout.count()) + L" ms");
        // Waits at most 20 ms at a time, so a condition that becomes true without any message is
        // still noticed. With 50 ms left the waits are up to 20, 20 and about 10.
        WaitForMessage(static_cast<int>(std::min<int64_t>(left.count(), 20)));
      }
    }
    default: return;
  }
}

int ScriptDriver::AnswerMessageBox(const MessageBoxInfo& box) {
  const std::wstring shown = L"message box nobody expected: " + Quote(box.text) + L" (caption " + Quote(box.caption) + L")";
  if (next_ >= steps_.size()) Fail(shown + L"; the script has no steps left");
  const size_t index = next_;
  const Step& s = steps_[index];
  // A step of another kind is not consumed, so the message can name it as the one that was due.
  if (s.kind != Step::Kind::Answer) Fail(shown + L"; the next step is " + StepName(index));
  ++next_;
  // The expected text may be any part of the box text, matched with case, and an empty one accepts
  // every box. This is checked before the button, so a wrong box is reported as such.
  if (!s.text.empty() && box.text.find(s.text) == std::wstring::npos)
    Fail(StepName(index) + L": the message box says " + Quote(box.text));
  if (std::find(box.buttons.begin(), box.buttons.end(), s.n) == box.buttons.end()) {
    std::wstring offered;
    for (int b : box.buttons) offered += (offered.empty() ? L"" : L", ") + std::wstring(ButtonName(b));
    Fail(StepName(index) + L": the message box " + Quote(box.text) + L" has no button " + ButtonName(s.n) +
         L" (it offers " + offered + L")");
  }
  return s.n;
}

UINT ScriptDriver::ChooseMenuItem(const CMenu& menu, CWnd*) {
  const std::wstring shown = L"popup menu nobody expected";
  if (next_ >= steps_.size()) Fail(shown + L"; the script has no steps left");
  const size_t index = next_;
  const Step& s = steps_[index];
  if (s.kind != Step::Kind::ChooseMenu) Fail(shown + L"; the next step is " + StepName(index));
  ++next_;
  // Zero stands for dismissing the menu, in the script as in the return value.
  if (s.id == 0) return 0;
  const CMenu::Item* item = menu.FindItem(s.id);
  if (!item) Fail(StepName(index) + L": the menu has no command " + std::to_wstring(s.id));
  if (item->flags & (MF_GRAYED | MF_DISABLED))
    Fail(StepName(index) + L": menu item " + Quote(item->text) + L" (" + std::to_wstring(s.id) + L") is disabled");
  return s.id;
}

void ScriptDriver::ProgressChanged(CProgressWnd& progress) {
  // Unlike the other callbacks, this one does not treat a different or missing step as an error,
  // so progress runs on undisturbed until a cancel step is due.
  if (next_ >= steps_.size()) return;
  const size_t index = next_;
  const Step& s = steps_[index];
  // Waits for the position to reach or pass n: with n at 50, a report of 49 is ignored, and a jump
  // from 40 to 60 still triggers the step.
  if (s.kind != Step::Kind::CancelProgress || progress.GetPos() < s.n) return;
  // Advanced before Cancel, so a further progress report caused by cancelling cannot use the same
  // step twice.
  ++next_;
  if (!progress.CanCancel()) Fail(StepName(index) + L": " + progress.Describe() + L" has no Cancel button");
  progress.Cancel();
}

}  // namespace ui
