// The data the host's accounting module books from a payroll list: the one
// declaration of ILP_DaneKastela is listsums.h's, shared by both payrolls.
#pragma once

#include "host/itf/listsums.h"
