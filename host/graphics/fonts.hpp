// The faces every text is measured and drawn in. DejaVu Sans is loaded from its file, so that the
// layout does not depend on how fontconfig is set up on the machine (and its caches stay out of the
// way); when the file is missing, cairo's own lookup of the family stands in.
#pragma once

#include <cairo.h>

namespace psens::host::graphics {

// Selects the regular or the bold face on `cr`.
void use_font(cairo_t* cr, bool bold);

}  // namespace psens::host::graphics
