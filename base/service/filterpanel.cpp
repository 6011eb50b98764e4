/*
 * Runs a filter panel that reports each accepted edit through a callback, and holds the flag
 * filter and the stream functions that keep filter values. A command that turns the panel modified
 * makes OnCmdMsg read the controls; Changed then clears the mark, so that the next edit is noticed
 * again. The flag filter moves one value between a combo, an SQL condition and the stream. Stream
 * values carry no tags, so they must be read in exactly the order they were written.
 */
#include "base/service/filterpanel.h"
#include "base/service/statedate.h"

#include "base/service/flagsupport.h"

#include "platform/com/error.h"
#include "platform/ui/controls.h"

CPtxFilterDlg::CPtxFilterDlg(UINT templateId, ui::CWnd* parent) : CPtxDialog(templateId, parent) {}
CPtxFilterDlg::CPtxFilterDlg(ui::DialogTemplate tmpl, ui::CWnd* parent) : CPtxDialog(std::move(tmpl), parent) {}

// Returns FALSE and changes nothing when the pane already has a window. OnInitDialog is called
// directly, after the window has its parent and its id.
BOOL CPtxFilterDlg::CreatePane(ui::CWnd* parent, UINT id) {
  if (IsWindow()) return FALSE;
  SetParentWindow(parent);
  CreateDialogWindow(parent, true);
  SetDlgCtrlID(id);
  OnInitDialog();
  return TRUE;
}

// The values are reset first, then shown in the controls, and only then reported, so the callback
// finds the two in agreement.
void CPtxFilterDlg::Clear() {
  ResetFilter();
  LoadData();
  Changed();
}

bool CPtxFilterDlg::ReadControls() { return SaveData() != FALSE; }

void CPtxFilterDlg::Changed() {
  // Cleared before the callback runs, because OnCmdMsg reacts only to the change from unmodified
  // to modified.
  SetModified(FALSE);
  if (onChanged_) onChanged_();
}

BOOL CPtxFilterDlg::OnCmdMsg(ui::CmdMsg& msg) {
  const BOOL wasModified = IsModified();
  BOOL handled = CPtxDialog::OnCmdMsg(msg);
  // Compares the mark before and after the base class has handled the message. Probe messages are
  // left out, as they only ask whether a command is handled.
  if (!wasModified && IsModified() && !msg.probe) {
    if (ReadControls()) Changed();
  }
  return handled;
}

void CPtxFilterDlg::ShowGridInfo(const std::wstring& text) {
  if (infoId_ && GetDlgItem(infoId_)) SetDlgItemText(infoId_, text);
}

// ---- flags

void CFilterFlagaImpl::SetFlagSupport(CUtFlagSupport* flags, LONG minVersion) {
  flags_ = flags;
  minVersion_ = minVersion;
}

// The values go through ULONG so that a negative one is not sign-extended in a 64-bit DWORD_PTR:
// -1 is stored as 0xFFFFFFFF. Load and Save use the same casts, and all three must stay alike or
// the lookup fails.
void CFilterFlagaImpl::FillCombo(ui::CItemListWnd& combo, const std::vector<std::pair<LONG, std::wstring>>& flags) {
  combo.ResetContent();
  combo.SetItemData(combo.AddString(L"Wszystkie"), static_cast<DWORD_PTR>(static_cast<ULONG>(PTX_FLAG_ALL)));
  combo.SetItemData(combo.AddString(L"Bez flagi"), static_cast<DWORD_PTR>(static_cast<ULONG>(PTX_FLAG_NONE)));
  for (const auto& [id, name] : flags) combo.SetItemData(combo.AddString(name), static_cast<DWORD_PTR>(static_cast<ULONG>(id)));
}

void CFilterFlagaImpl::FillFromSupport(ui::CItemListWnd& combo) {
  if (!flags_) throw com::com_error(E_UNEXPECTED, L"Filtr flag nie ma obsługi flag.");
  // The count is taken before the flags are read. If they change in between, the older count is
  // kept and the next Load fills the combo again.
  const unsigned at = flags_->GetChangeCount();
  FillCombo(combo, flags_->GetFlags());
  filledAt_ = at;
}

void CFilterFlagaImpl::Fill(ui::CWnd& panel, const std::vector<std::pair<LONG, std::wstring>>& flags) {
  auto* combo = panel.GetDlgItemAs<ui::CItemListWnd>(controlId_);
  if (!combo) throw com::com_error(E_INVALIDARG, L"Brak pola wyboru flagi.");
  FillCombo(*combo, flags);
}

void CFilterFlagaImpl::Fill(ui::CWnd& panel) {
  auto* combo = panel.GetDlgItemAs<ui::CItemListWnd>(controlId_);
  if (!combo) throw com::com_error(E_INVALIDARG, L"Brak pola wyboru flagi.");
  FillFromSupport(*combo);
}

void CFilterFlagaImpl::Load(CPtxDataExchange& dx) {
  auto* combo = dynamic_cast<ui::CItemListWnd*>(dx.PrepareCtrl(controlId_));
  if (!combo) return;
  if (flags_ && (combo->GetCount() == 0 || filledAt_ != flags_->GetChangeCount())) FillFromSupport(*combo);
  // With nothing to choose from, value_ is kept and not reset, so a stored choice survives until
  // the combo is filled.
  if (combo->GetCount() == 0) return;
  // A value with no item, such as the id of a flag that is no longer in the list, falls back to
  // all flags, so the filter never works by a choice the user cannot see.
  if (combo->SelectItemData(static_cast<DWORD_PTR>(static_cast<ULONG>(value_))) < 0) {
    value_ = PTX_FLAG_ALL;
    combo->SelectItemData(static_cast<DWORD_PTR>(static_cast<ULONG>(PTX_FLAG_ALL)));
  }
}

void CFilterFlagaImpl::Save(CPtxDataExchange& dx) {
  auto* combo = dynamic_cast<ui::CItemListWnd*>(dx.PrepareCtrl(controlId_));
  if (!combo) return;
  int sel = combo->GetCurSel();
  value_ = sel < 0 ? PTX_FLAG_ALL : static_cast<LONG>(static_cast<ULONG>(combo->GetItemData(sel)));
}

// An empty string means no condition. A value of 5 on column x gives "x = 5". The column goes into
// the SQL as it is, so it must be a name from the program.
std::wstring CFilterFlagaImpl::Condition(std::wstring_view column) const {
  if (value_ == PTX_FLAG_ALL) return {};
  if (value_ == PTX_FLAG_NONE) return std::wstring(column) + L" IS NULL";
  return std::wstring(column) + L" = " + std::to_wstring(value_);
}

void CFilterFlagaImpl::WriteState(IStream* stream) const { WriteStateLong(stream, value_); }

void CFilterFlagaImpl::ReadState(IStream* stream, LONG version) {
  // A state older than minVersion_ has no flag in it. Reading one anyway would take the bytes of
  // the next value and shift all that follow.
  if (version >= minVersion_) value_ = ReadStateLong(stream);
}

// ---- state streams

namespace {
void write_bytes(IStream* s, const void* p, ULONG n) {
  if (!s) throw com::com_error(E_POINTER);
  ULONG done = 0;
  com::throw_if_failed(s->Write(p, n, &done));
  // A stream may report success for a part of the bytes, so the count is checked as well.
  if (done != n) throw com::com_error(STG_E_WRITEFAULT);
}
void read_bytes(IStream* s, void* p, ULONG n) {
  if (!s) throw com::com_error(E_POINTER);
  ULONG done = 0;
  com::throw_if_failed(s->Read(p, n, &done));
  if (done != n) throw com::com_error(STG_E_READFAULT, L"Zapisany stan filtra jest niepełny.");
}
}  // namespace

// Lowest byte first, whatever the machine's byte order: 258 is written as 02 01 00 00.
void WriteStateLong(IStream* stream, LONG value) {
  uint8_t b[4];
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  write_bytes(stream, b, 4);
}

LONG ReadStateLong(IStream* stream) {
  uint8_t b[4];
  read_bytes(stream, b, 4);
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[i]) << (8 * i);
  return static_cast<LONG>(u);
}

// Text is stored as a count and then that many UTF-16 units, low byte first. The count is of
// units, not characters: U+1F600 becomes D83D DE00 and counts as 2.
void WriteStateText(IStream* stream, std::wstring_view text) {
  std::u16string units;
  for (wchar_t c : text) {
    auto cp = static_cast<uint32_t>(c);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
  }
  WriteStateLong(stream, static_cast<LONG>(units.size()));
  for (char16_t u : units) {
    uint8_t b[2] = {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
    write_bytes(stream, b, 2);
  }
}

std::wstring ReadStateText(IStream* stream) {
  const LONG n = ReadStateLong(stream);
  // The length is checked before the loop, so a damaged one is refused and does not set off a long
  // read.
  if (n < 0 || n > (1 << 24)) throw com::com_error(STG_E_READFAULT, L"Zapisany stan filtra jest uszkodzony.");
  std::wstring out;
  // A high surrogate joins the low one after it; without one it stays a
  // unit of its own, as it was written.
  uint32_t high = 0;
  for (LONG i = 0; i < n; ++i) {
    uint8_t b[2];
    read_bytes(stream, b, 2);
    const uint32_t u = b[0] | (static_cast<uint32_t>(b[1]) << 8);
    if (high && u >= 0xDC00 && u < 0xE000) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00)));
      high = 0;
      continue;
    }
    if (high) out.push_back(static_cast<wchar_t>(high));
    high = 0;
    if (u >= 0xD800 && u < 0xDC00) high = u;
    else out.push_back(static_cast<wchar_t>(u));
  }
  if (high) out.push_back(static_cast<wchar_t>(high));
  return out;
}

// Writes the eight bytes of the DATE as they lie in memory, then the status as a long: 12 bytes in
// all.
void WriteStateDate(IStream* stream, const CBroOleDateTime& d) {
  static_assert(sizeof(DATE) == 8);
  com::throw_if_failed(stream->Write(&d.m_dt, sizeof(DATE), nullptr));
  WriteStateLong(stream, static_cast<LONG>(d.GetStatus()));
}

CBroOleDateTime ReadStateDate(IStream* stream) {
  DATE value = 0;
  ULONG read = 0;
  com::throw_if_failed(stream->Read(&value, sizeof(DATE), &read));
  if (read != sizeof(DATE)) com::throw_error(E_FAIL, L"The filter state ends early.");
  const LONG status = ReadStateLong(stream);
  // Checked before the cast, so that only a number in the enum's range becomes a status.
  if (status < CBroOleDateTime::valid || status > CBroOleDateTime::null)
    com::throw_error(E_FAIL, L"The filter state holds a bad date status.");
  CBroOleDateTime d(value);
  // Set after construction so that the stored status replaces the one the constructor gave; a null
  // date thus comes back as null.
  d.SetStatus(static_cast<CBroOleDateTime::DateTimeStatus>(status));
  return d;
}
