// The MEX interface of the host the plug-ins are built for: psens' own, or another MEX host's.
#pragma once

#ifdef PSENS_FOREIGN_MEX
#include <mex.h>
#else
#include "runtime/mex_api.h"
#endif
