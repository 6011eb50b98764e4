// Reserved slots of an interface: PAVENTO_RESERVED_SLOTS(first, last) makes
// the slots first to last of its table, SlotNReserved(), each answering
// E_NOTIMPL, so that the named slots after them keep their numbers.
#pragma once

#include <boost/preprocessor/arithmetic/inc.hpp>
#include <boost/preprocessor/cat.hpp>
#include <boost/preprocessor/repetition/repeat_from_to.hpp>

#include "platform/com/unknown.h"

#define PAVENTO_RESERVED_SLOT_(z, n, unused) \
  virtual HRESULT BOOST_PP_CAT(BOOST_PP_CAT(Slot, n), Reserved)() { return E_NOTIMPL; }
#define PAVENTO_RESERVED_SLOTS(first, last) \
  BOOST_PP_REPEAT_FROM_TO(first, BOOST_PP_INC(last), PAVENTO_RESERVED_SLOT_, ~)
