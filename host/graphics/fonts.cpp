/*
 * Picks the font face for a cairo context: a DejaVu Sans file opened through FreeType and then
 * kept, or cairo's lookup by family name where no file could be loaded.
 */
#include "host/graphics/fonts.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include "host/graphics/scene.hpp"

namespace psens::host::graphics {

namespace {

constexpr const char* kDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
                                 "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};

// Both faces, loaded once for the life of the process (the library and faces stay reachable).
struct Faces {
  FT_Library library = nullptr;
  cairo_font_face_t* face[2] = {nullptr, nullptr};

  Faces() {
    if (FT_Init_FreeType(&library) != 0) return;
    const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    // Regular goes to slot 0 and bold to slot 1, each from the first directory whose file opens. A
    // slot left null makes use_font fall back for that weight alone.
    for (int b = 0; b < 2; ++b)
      for (const char* dir : kDirs) {
        const std::string path = std::string(dir) + files[b];
        if (access(path.c_str(), R_OK) != 0) continue;
        FT_Face ft = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &ft) != 0) continue;
        face[b] = cairo_ft_font_face_create_for_ft_face(ft, 0);
        break;
      }
  }
};

const Faces& faces() {
  // Built on the first call, so no font file is opened until text needs one.
  static const Faces f;
  return f;
}

}  // namespace

void use_font(cairo_t* cr, bool bold) {
  if (cairo_font_face_t* face = faces().face[bold ? 1 : 0]) {
    cairo_set_font_face(cr, face);
  } else {
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
}

}  // namespace psens::host::graphics
