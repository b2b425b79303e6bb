// A shared library that is not a plug-in of this host: its mexVersion says something else.
#include "runtime/entry.hpp"

PSENS_EXPORT void mexFunction(int, mxArray*[], int, const mxArray*[]) {}
PSENS_EXPORT const char* mexVersion() { return "some other host 1.0"; }
