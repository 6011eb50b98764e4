#include "platform/ui/web/state.h"

#include "platform/com/api.h"
#include "platform/com/datetime.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/progress.h"
#include "platform/ui/sheet.h"

namespace ui::web {

namespace {

std::wstring Two(int n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); }

// "1234.5" as "1 234,50": a space between thousands, a decimal comma, two decimals.
std::wstring PolishNumber(std::wstring plain, int decimals) {
  bool negative = !plain.empty() && plain[0] == L'-';
  if (negative) plain.erase(0, 1);
  std::wstring whole = plain, frac;
  if (size_t dot = plain.find(L'.'); dot != std::wstring::npos) {
    whole = plain.substr(0, dot);
    frac = plain.substr(dot + 1);
  }
  if (decimals >= 0) {
    while (static_cast<int>(frac.size()) < decimals) frac += L'0';
  }
  std::wstring grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i && (whole.size() - i) % 3 == 0) grouped += L'\u00A0';
    grouped += whole[i];
  }
  return (negative ? L"-" : L"") + grouped + (frac.empty() ? L"" : L"," + frac);
}

const char* KindText(const CWnd& w) {
  switch (w.GetKind()) {
    case Kind::Window: return dynamic_cast<const CProgressWnd*>(&w) ? "progress-window" : "window";
    case Kind::Dialog:
      if (auto* s = dynamic_cast<const CPropertySheet*>(&w)) return s->IsWizardMode() ? "wizard" : "sheet";
      if (dynamic_cast<const CPropertyPage*>(&w)) return "page";
      return "dialog";
    case Kind::Static: return "static";
    case Kind::Edit: return "edit";
    case Kind::DateEdit: return "date";
    case Kind::CurrencyEdit: return "currency";
    case Kind::TimeEdit: return "time";
    case Kind::Button: {
      auto& b = static_cast<const CButton&>(w);
      return b.IsCheckBox() ? "check" : b.IsRadioButton() ? "radio" : b.IsPushButton() ? "button" : "group";
    }
    case Kind::ComboBox: return "combo";
    case Kind::ListBox: return "list";
    case Kind::Hyperlink: return "link";
    case Kind::ComboHyperlink: return "combo-link";
    case Kind::Tab: return "tab";
    case Kind::RichEdit: return "rich-edit";
    case Kind::Tree: return "tree";
    case Kind::Grid: return "grid";
    case Kind::Progress: return "progress";
    case Kind::ToolBar: return "toolbar";
    case Kind::Spin: return "spin";
  }
  return "window";
}

void WriteRect(JsonWriter& out, const CWnd& w) {
  RECT r{};
  w.GetWindowRect(&r);
  if (r.right <= r.left && r.bottom <= r.top) return;
  out.Key("rect").OpenArray().Value(static_cast<long long>(r.left)).Value(static_cast<long long>(r.top))
      .Value(static_cast<long long>(r.right - r.left)).Value(static_cast<long long>(r.bottom - r.top)).CloseArray();
}

void WriteShown(JsonWriter& out, const CWnd& w) {
  if (const Balloon& b = w.GetBalloon(); b.shown)
    out.Key("balloon").Open().Member("title", b.title).Member("text", b.text).Member("icon", std::wstring_view(IconName(b.kind))).Close();
  if (const InfoIcon& i = w.GetInfoIcon(); i.shown)
    out.Key("info").Open().Member("text", i.text).Member("icon", std::wstring_view(IconName(i.kind))).Close();
}

void WriteItems(JsonWriter& out, const CItemListWnd& list) {
  out.Key("items").OpenArray();
  for (const auto& item : list.Items()) out.Value(item.text);
  out.CloseArray();
  out.Member("selected", list.GetCurSel());
  if (auto* lb = dynamic_cast<const CListBox*>(&list); lb && lb->IsMultiSelect()) {
    out.Key("picked").OpenArray();
    for (int i : lb->GetSelItems()) out.Value(i);
    out.CloseArray();
  }
}

void WriteTreeItems(JsonWriter& out, const CTreeCtrl& tree, HTREEITEM item) {
  out.OpenArray();
  for (; item; item = tree.GetNextSiblingItem(item)) {
    out.Open().Member("text", tree.GetItemText(item)).Member("expanded", tree.IsExpanded(item))
        .Member("selected", tree.GetSelectedItem() == item);
    if (HTREEITEM kid = tree.GetChildItem(item)) {
      out.Key("items");
      WriteTreeItems(out, tree, kid);
    }
    out.Close();
  }
  out.CloseArray();
}

void WriteGrid(JsonWriter& out, const CGridCtrl& g) {
  out.Key("columns").OpenArray();
  for (int c = 0; c < g.GetColumnCount(); ++c) {
    const GridColumn* col = g.GetColumn(c);
    out.Open().Member("title", col->title).Member("width", col->width).Member("hidden", col->hidden).Close();
  }
  out.CloseArray();
  out.Key("rows").OpenArray();
  const bool edits = g.EditsCells();
  for (int r = 0; r < g.GetRowCount(); ++r) {
    out.OpenArray();
    for (int c = 0; c < g.GetColumnCount(); ++c) {
      const CellStyle* s = g.GetCellStyle(r, c);
      const std::wstring text = DisplayText(g.GetCellValue(r, c));
      // In a grid that edits its cells the grid says which take typed text.
      const bool readOnly = edits ? !g.CellTakesText(r, c) : s && s->readOnly;
      if (s && (readOnly || s->bold)) {
        out.Open().Member("text", text);
        if (readOnly) out.Member("readonly", true);
        if (s->bold) out.Member("bold", true);
        out.Close();
      } else {
        out.Value(text);
      }
    }
    out.CloseArray();
  }
  out.CloseArray();
  int sortCol = -1;
  bool ascending = true;
  if (g.GetSortColumn(&sortCol, &ascending)) out.Key("sort").Open().Member("col", sortCol).Member("asc", ascending).Close();
  if (g.SortsColumns()) out.Member("sortable", true);
  int row = -1, col = -1;
  g.GetCurrentCell(&row, &col);
  out.Key("current").OpenArray().Value(row).Value(col).CloseArray();
  out.Key("picked").OpenArray();
  for (int r : g.GetSelectedRows()) out.Value(r);
  out.CloseArray();
  if (g.EditsCells()) out.Member("editable", true);
}

void WriteToolbar(JsonWriter& out, const CToolBar& tb) {
  out.Key("buttons").OpenArray();
  for (const auto& b : tb.Buttons()) {
    if (b.separator()) {
      out.Open().Member("separator", true).Close();
      continue;
    }
    out.Open().Member("cmd", b.id).Member("text", b.text).Member("enabled", b.enabled).Member("checked", b.checked)
        .Member("visible", b.visible).Close();
  }
  out.CloseArray();
}

void WriteKindState(JsonWriter& out, const CWnd& w) {
  switch (w.GetKind()) {
    case Kind::Button: {
      auto& b = static_cast<const CButton&>(w);
      if (!b.IsPushButton()) out.Member("check", b.GetCheck());
      if (const std::wstring g = b.Glyph(); !g.empty()) out.Member("glyph", g).Member("tip", b.Tip());
      break;
    }
    case Kind::ComboBox:
      WriteItems(out, static_cast<const CItemListWnd&>(w));
      out.Member("editable", static_cast<const CComboBox&>(w).HasEdit());
      break;
    case Kind::ListBox:
    case Kind::ComboHyperlink:
      WriteItems(out, static_cast<const CItemListWnd&>(w));
      break;
    case Kind::Tab: {
      auto& t = static_cast<const CTabCtrl&>(w);
      out.Key("items").OpenArray();
      for (int i = 0; i < t.GetItemCount(); ++i) out.Value(t.GetItemText(i));
      out.CloseArray().Member("selected", t.GetCurSel());
      break;
    }
    case Kind::Tree: {
      auto& t = static_cast<const CTreeCtrl&>(w);
      out.Key("items");
      WriteTreeItems(out, t, t.GetRootItem());
      break;
    }
    case Kind::Grid:
      WriteGrid(out, static_cast<const CGridCtrl&>(w));
      break;
    case Kind::Progress: {
      auto& p = static_cast<const CProgressCtrl&>(w);
      int lo = 0, hi = 0;
      p.GetRange(lo, hi);
      out.Member("pos", p.GetPos()).Member("lower", lo).Member("upper", hi);
      break;
    }
    case Kind::Spin: {
      auto& s = static_cast<const CSpinButtonCtrl&>(w);
      int lo = 0, hi = 0;
      s.GetRange(lo, hi);
      out.Member("pos", s.GetPos()).Member("lower", lo).Member("upper", hi);
      break;
    }
    case Kind::ToolBar:
      WriteToolbar(out, static_cast<const CToolBar&>(w));
      break;
    default:
      break;
  }
}

void WriteChildren(JsonWriter& out, const CWnd& w) {
  out.Key("controls").OpenArray();
  for (const CWnd* c : w.GetChildren())
    if (c->IsWindow()) WriteControl(out, *c);
  out.CloseArray();
}

}  // namespace

std::wstring DisplayText(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return {};
    case VT_BOOL:
      return v.boolVal ? L"Tak" : L"Nie";
    case VT_CY: {
      wchar_t buf[com::kCurrencyTextSize];
      return PolishNumber(std::wstring(buf, com::currency_text(v.cyVal, buf)), 2);
    }
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL: {
      com::Variant text;
      if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return {};
      return PolishNumber(std::wstring(text.bstrVal, SysStringLen(text.bstrVal)), -1);
    }
    case VT_DATE: {
      com::DateParts p;
      if (!com::parts_from_date(v.date, &p)) return {};
      std::wstring day = Two(p.day) + L"." + Two(p.month) + L"." + std::to_wstring(p.year);
      if (p.hour || p.minute || p.second) day += L" " + Two(p.hour) + L":" + Two(p.minute);
      return day;
    }
    default: {
      com::Variant text;
      if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)) || text.vt != VT_BSTR) return {};
      return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
    }
  }
}

void WriteControl(JsonWriter& out, const CWnd& w) {
  out.Open().Member("ctl", static_cast<int>(w.GetDlgCtrlID())).Member("kind", KindText(w)).Member("text", w.GetWindowText())
      .Member("enabled", static_cast<bool>(w.IsWindowEnabled())).Member("visible", w.IsShown())
      .Member("readonly", w.IsReadOnly());
  if (w.HasFocus()) out.Member("focus", true);
  WriteRect(out, w);
  WriteShown(out, w);
  WriteKindState(out, w);
  if (auto* page = dynamic_cast<const CPropertyPage*>(&w)) out.Member("caption", page->GetCaption());
  WriteChildren(out, w);
  out.Close();
}

void WriteWindow(JsonWriter& out, const CWnd& w) {
  out.Member("kind", KindText(w)).Member("title", w.GetWindowText());
  WriteRect(out, w);
  WriteShown(out, w);
  if (const std::wstring& topic = w.HelpTopic(); !topic.empty()) out.Member("help", topic);
  if (auto* sheet = dynamic_cast<const CPropertySheet*>(&w)) {
    out.Key("pages").OpenArray();
    for (int i = 0; i < sheet->GetPageCount(); ++i) out.Value(sheet->GetPage(i)->GetCaption());
    out.CloseArray().Member("page", sheet->GetActiveIndex());
    if (sheet->IsWizardMode()) out.Member("wizardButtons", static_cast<unsigned>(sheet->GetWizardButtons()));
  }
  if (auto* dlg = dynamic_cast<const CDialog*>(&w)) out.Member("defaultButton", dlg->GetDefID());
  if (CMenu* menu = w.GetMenu()) {
    out.Key("menu");
    WriteMenu(out, *menu, const_cast<CWnd*>(&w));
  }
  WriteChildren(out, w);
}

void WriteMenu(JsonWriter& out, const CMenu& menu, CWnd* target) {
  out.OpenArray();
  for (const auto& item : menu.Items()) {
    out.Open();
    if (item.flags & MF_SEPARATOR) {
      out.Member("separator", true).Close();
      continue;
    }
    out.Member("text", item.text);
    bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
    bool checked = (item.flags & MF_CHECKED) != 0;
    if (item.popup) {
      out.Key("items");
      WriteMenu(out, *item.popup, target);
    } else {
      out.Member("cmd", item.id);
      if (target) {
        CCmdUI state(item.id);
        if (target->UpdateCmdUI(state)) {
          if (state.enabled()) enabled = *state.enabled();
          if (state.check()) checked = *state.check() != 0;
        }
      }
    }
    out.Member("enabled", enabled).Member("checked", checked).Close();
  }
  out.CloseArray();
}

void WriteMessageBox(JsonWriter& out, const MessageBoxInfo& box) {
  out.Open().Member("caption", box.caption).Member("text", box.text).Member("icon", std::wstring_view(IconName(box.icon)))
      .Member("default", box.defaultButton).Key("buttons").OpenArray();
  for (int b : box.buttons) out.Open().Member("answer", b).Member("text", std::wstring_view(ButtonName(b))).Close();
  out.CloseArray().Close();
}

void WriteProgress(JsonWriter& out, const CProgressWnd& p) {
  out.Open().Member("title", p.GetWindowText()).Member("text", p.GetText()).Member("pos", p.GetPos())
      .Member("lower", p.GetLower()).Member("upper", p.GetUpper()).Member("canCancel", p.CanCancel())
      .Member("cancelled", p.IsCancelled()).Close();
}

}  // namespace ui::web
