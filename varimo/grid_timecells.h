// Time cell controls of a grid: cells that show a number of minutes as a
// time and take a time typed in the form they show.
//
//   CBroGXTimeStatic     "hh:mm", hours not wrapped at a day: 90 "01:30",
//                        1500 "25:00";
//   CBroGXTimeDGMStatic  days, hours and minutes of a working day of the
//                        length given (480 minutes unless said):
//                        1230 "2 d 4 g 30 m" at 480;
//   CBroGXTimeGMStatic   hours and minutes: 1650 "27 g 30 m".
//
// A value is a number of minutes (any numeric kind or a numeric text,
// rounded half away from zero to whole minutes); a date shows the minutes of
// its time of day. NULL or empty shows ""; a value that is no number shows as
// it stands; a negative number shows with a leading "-".
//
// A typed time (spaces around it and between its parts are free, letters of
// either case, a leading "-" for less than nothing) is
//   CBroGXTimeStatic     hours ":" minutes: "1:30", "25:00", "-01:30";
//   CBroGXTimeDGMStatic  any of "<n> d", "<n> g", "<n> m" in that order:
//                        "2 d 4 g 30 m", "3d", "1 g 5 m"; the hours and
//                        minutes below one working day;
//   CBroGXTimeGMStatic   any of "<n> g", "<n> m" in that order: "27 g 30 m";
// minutes below 60 in every form. It becomes a 32-bit number of minutes; in
// a cell holding a date it becomes that day's time of day (below 24 hours,
// not negative). An empty text clears a cell that holds no date. Anything
// else is refused with a text saying the form, the value left as it was.
//
// Grids register them under the control ids below; TimeCellControlId gives
// the id of a control by its class name ("CBroGXTimeStatic", ...; the name
// must be equal, case included), 0 for any other name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "varimo/grid_cells.h"

namespace varimo {

constexpr UINT kTimeStaticControl = 30201;
constexpr UINT kTimeDGMStaticControl = 30202;
constexpr UINT kTimeGMStaticControl = 30203;

PAVENTO_API UINT TimeCellControlId(std::wstring_view className);
// A new control of that id (the day of CBroGXTimeDGMStatic 480 minutes); null
// for an id that is none of the three.
PAVENTO_API std::unique_ptr<CGridCellControl> MakeTimeCellControl(UINT id);

}  // namespace varimo

class PAVENTO_API CBroGXTimeStaticBase : public CGridCellControl {
 public:
  std::wstring DisplayText(const VARIANT& value) override;
  std::wstring UserValue(std::wstring_view text, com::Variant* value) override;

 protected:
  // The text of a number of minutes that is not negative.
  virtual std::wstring Minutes(int64_t minutes) const = 0;
  // The minutes of a typed text without its sign and outer spaces; the
  // refusal's text when it is not in the control's form.
  virtual std::wstring Parse(std::wstring_view text, int64_t* minutes) const = 0;
};

class PAVENTO_API CBroGXTimeStatic : public CBroGXTimeStaticBase {
 protected:
  std::wstring Minutes(int64_t minutes) const override;
  std::wstring Parse(std::wstring_view text, int64_t* minutes) const override;
};

class PAVENTO_API CBroGXTimeDGMStatic : public CBroGXTimeStaticBase {
 public:
  // A day of fewer than one minute counts as 480 minutes.
  explicit CBroGXTimeDGMStatic(LONG minutesPerDay = 480);
  LONG GetMinutesPerDay() const { return day_; }

 protected:
  std::wstring Minutes(int64_t minutes) const override;
  std::wstring Parse(std::wstring_view text, int64_t* minutes) const override;

 private:
  LONG day_;
};

class PAVENTO_API CBroGXTimeGMStatic : public CBroGXTimeStaticBase {
 protected:
  std::wstring Minutes(int64_t minutes) const override;
  std::wstring Parse(std::wstring_view text, int64_t* minutes) const override;
};
