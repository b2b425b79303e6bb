// The TeX-style markup of labels, titles and legend texts, as MATLAB users write it: `\mu`,
// `\epsilon` and the other Greek letters (and a few symbols such as `\pm`, `\circ`, `\times`),
// `_x` or `_{...}` for a subscript, `^x` or `^{...}` for a superscript, `\_` `\^` `\{` `\}` `\\`
// for the characters themselves. A name the markup does not know stays as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psens::host::graphics {

// A piece of text at one script level: 0 on the baseline, 1 a superscript, -1 a subscript
// (deeper levels nest).
struct TextRun {
  std::string text;  // UTF-8
  int level = 0;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The markup as runs of plain text; neighbouring pieces at one level are merged.
std::vector<TextRun> parse_tex(std::string_view markup);

// Makes text safe to draw and to write: valid UTF-8 stays as it is; otherwise every byte is taken
// as a Latin-1 character (so 'µ' typed in a Latin-1 terminal still reads as µ).
std::string to_utf8(std::string_view bytes);

}  // namespace psens::host::graphics
