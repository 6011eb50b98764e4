/*
 * Answers tool-tip requests on a payout page with a balloon of amounts read through the stages
 * calls. Init runs first, since it fixes the earlier-payout state and decides if tips appear;
 * until then Explain does nothing. Explain then hands the request to the balloon, which looks up
 * the label, has the text built and keeps the control as its anchor.
 */
#include "payroll/editor/explain.h"

#include "payroll/editor/texts.h"
#include "payroll/stages/stages.h"
#include "platform/ui/wnd.h"
#include "varimo/dlg_tips.h"

namespace payroll::editor {

std::optional<std::wstring> ExplanationText(payout::CCoWyplataPQV& payout, const Explanation& e,
                                            LONG earlierState) {
  std::wstring text;
  if (earlierState == kEarlierPayoutEdited)
    text = L"JEDNA Z WCZEŚNIEJSZYCH WYPŁAT Z TEGO MIESIĄCA BYŁA EDYTOWANA PRZY UŻYCIU FUNKCJI \"Edytuj wcześniejszą "
           L"wypłatę\"\n";
  bool first = true;
  for (const ExplainedLine& line : e.lines) {
    CY amount{};
    if (FAILED(::stages::GetYearToDateAmount(payout, line.kind, &amount))) return std::nullopt;
    // A kind of 0 is skipped. With sums of 100.00 for the kind, 30.00 for one less and 5.00 for
    // more, int64 goes 1000000 - 300000 + 50000 = 750000, which is 75.00 exactly, as CY counts
    // ten-thousandths.
    for (auto [kind, sign] : {std::pair{line.less[0], -1}, {line.less[1], -1}, {line.more, 1}}) {
      if (!kind) continue;
      CY term{};
      if (FAILED(::stages::GetYearToDateAmount(payout, kind, &term))) return std::nullopt;
      amount.int64 += sign * term.int64;
    }
    std::wstring row = line.format;
    // Only the first "%s" is replaced, and a format without one is shown unchanged.
    if (const size_t at = row.find(L"%s"); at != std::wstring::npos) row.replace(at, 2, CurrencyText(amount));
    if (!first) text += L'\n';
    text += row;
    first = false;
  }
  return text;
}

void ExplanationBalloon::Request(payout::CCoWyplataPQV& payout, ::ui::CWnd* tool, std::span<const Explanation> table,
                                 LONG earlierState) {
  if (!tool) return;
  if (anchor_ == tool && tool->GetBalloon().shown) return;
  if (anchor_) {
    HideBaloonWithInfo(anchor_);
    // Cleared before the lookup, so an unknown label or a failed amount leaves no stale anchor.
    anchor_ = nullptr;
  }
  const UINT id = tool->GetDlgCtrlID();
  for (const Explanation& e : table) {
    if (e.label != id) continue;
    const std::optional<std::wstring> text = ExplanationText(payout, e, earlierState);
    if (!text) return;
    ShowBaloonWithInfo(tool, e.title, *text, IDI_ASTERISK);
    anchor_ = tool;
    return;
  }
}

void PageExplanations::Init(payout::CCoWyplataPQV& payout) {
  LONG state = 0;
  if (FAILED(::stages::FindEarlierPayoutsInMonth(payout, &state))) state = 0;
  earlier_ = state;
  // State 0 skips the refresh, and a success code other than S_OK also keeps tips off.
  tips_ = earlier_ != 0 && ::stages::RefreshYearToDateSums(payout) == S_OK;
}

void PageExplanations::Explain(payout::CCoWyplataPQV& payout, ::ui::CWnd* tool, std::span<const Explanation> table) {
  if (tips_) balloon_.Request(payout, tool, table, earlier_);
}

}  // namespace payroll::editor
