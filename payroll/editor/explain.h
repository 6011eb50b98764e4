// Explanation balloons of the payout pages: a label's balloon explains an
// amount by the payout's month sums. Each explanation is a row of a table
// (label, title, lines of a format and the month-sum kind it shows); the
// pages only add rows.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/com/types.h"

namespace ui {
class CWnd;
}
namespace payout {
class CCoWyplataPQV;
}

namespace payroll::editor {

// The amount of a line: the kind, less up to two kinds, plus one (0 none).
struct ExplainedLine {
  const wchar_t* format;  // one "%s" for the amount
  LONG kind;              // GetYearToDateAmount kind
  LONG less[2] = {0, 0};
  LONG more = 0;
};
struct Explanation {
  UINT label;
  const wchar_t* title;
  std::span<const ExplainedLine> lines;
};

// 0 not determined, 1 no earlier payout of the month was edited as an
// earlier payout, 2 at least one was.
inline constexpr LONG kEarlierPayoutEdited = 2;

// The balloon's text: the warning line when an earlier payout was edited,
// then the lines with their amounts. Empty when an amount fails.
std::optional<std::wstring> ExplanationText(payout::CCoWyplataPQV& payout, const Explanation& e,
                                            LONG earlierState);

// The open balloon of a page and the label it explains.
class ExplanationBalloon {
 public:
  // The tool-tip request of the control: a balloon at a label of the table;
  // the open one stays for its own label, closes for any other.
  void Request(payout::CCoWyplataPQV& payout, ::ui::CWnd* tool, std::span<const Explanation> table,
               LONG earlierState);
  ::ui::CWnd* Anchor() const { return anchor_; }

 private:
  ::ui::CWnd* anchor_ = nullptr;
};

// The explanations of one page: the earlier-payouts state and the month
// sums read when the page opens (tool tips only when both were there),
// then one balloon at a time.
class PageExplanations {
 public:
  void Init(payout::CCoWyplataPQV& payout);
  void Explain(payout::CCoWyplataPQV& payout, ::ui::CWnd* tool, std::span<const Explanation> table);
  bool Enabled() const { return tips_; }
  LONG EarlierState() const { return earlier_; }
  const ExplanationBalloon& Balloon() const { return balloon_; }

 private:
  LONG earlier_ = 0;
  bool tips_ = false;
  ExplanationBalloon balloon_;
};

}  // namespace payroll::editor
