/*
 * Turns label markup into runs of plain text with a script level, and separately makes raw bytes
 * into valid UTF-8. A single left-to-right pass works by recursive descent: groups, scripts and
 * escapes call one another and share one read position, and whatever they print goes through one
 * function that builds the run list. The level travels down as an argument, so it falls back by
 * itself when a call returns. Parsing does not check the encoding; the conversion to UTF-8 is a
 * separate call.
 */
#include "host/graphics/tex.hpp"

#include <cctype>
#include <cstdint>

namespace psens::host::graphics {

namespace {

struct Symbol {
  std::string_view name, utf8;
};

// Names and what they stand for. Font switches (\bf, \it, \rm, \sl) map to nothing: the text is
// drawn in one face, and printing the switch would be worse than ignoring it.
constexpr Symbol kSymbols[] = {
    {"alpha", "α"},      {"beta", "β"},       {"gamma", "γ"},     {"delta", "δ"},
    {"epsilon", "ε"},    {"varepsilon", "ε"}, {"zeta", "ζ"},      {"eta", "η"},
    {"theta", "θ"},      {"vartheta", "ϑ"},   {"iota", "ι"},      {"kappa", "κ"},
    {"lambda", "λ"},     {"mu", "μ"},         {"nu", "ν"},        {"xi", "ξ"},
    {"pi", "π"},         {"rho", "ρ"},        {"sigma", "σ"},     {"varsigma", "ς"},
    {"tau", "τ"},        {"upsilon", "υ"},    {"phi", "φ"},       {"varphi", "φ"},
    {"chi", "χ"},        {"psi", "ψ"},        {"omega", "ω"},     {"Gamma", "Γ"},
    {"Delta", "Δ"},      {"Theta", "Θ"},      {"Lambda", "Λ"},    {"Xi", "Ξ"},
    {"Pi", "Π"},         {"Sigma", "Σ"},      {"Upsilon", "Υ"},   {"Phi", "Φ"},
    {"Psi", "Ψ"},        {"Omega", "Ω"},      {"pm", "±"},        {"times", "×"},
    {"cdot", "·"},       {"circ", "∘"},       {"degree", "°"},    {"infty", "∞"},
    {"approx", "≈"},     {"leq", "≤"},        {"geq", "≥"},       {"neq", "≠"},
    {"partial", "∂"},    {"nabla", "∇"},      {"sqrt", "√"},      {"sim", "∼"},
    {"propto", "∝"},     {"div", "÷"},        {"ldots", "…"},     {"leftarrow", "←"},
    {"rightarrow", "→"}, {"uparrow", "↑"},    {"downarrow", "↓"}, {"bf", ""},
    {"it", ""},          {"rm", ""},          {"sl", ""},
};

// Length of the UTF-8 sequence starting at s[i] (1 for a stray byte).
std::size_t char_len(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte alone gives the length: 0xC2 shifted right by 5 is 0x6, so 2 bytes. A sequence
  // cut off by the end of the text counts as 1, which keeps the read position within the text.
  std::size_t n = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 1;
  return i + n <= s.size() ? n : 1;
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  // Good for one call per parser, since the runs are moved out and the read position stays at the
  // end.
  std::vector<TextRun> run() {
    group(0, false);
    return std::move(runs_);
  }

 private:
  void emit(std::string_view text, int level) {
    if (text.empty()) return;
    // Only the last run is compared, so order is kept: "a_bc" gives "a", "b" at -1 and "c" as
    // three runs.
    if (!runs_.empty() && runs_.back().level == level) {
      runs_.back().text += text;
    } else {
      runs_.push_back({std::string(text), level});
    }
  }

  // After a backslash: an escaped character or a name (the longest known name that the letters
  // begin with, so "\mum" is μ followed by m).
  void escape(int level) {
    if (i_ >= s_.size()) {
      emit("\\", level);
      return;
    }
    const char c = s_[i_];
    if (c == '\\' || c == '_' || c == '^' || c == '{' || c == '}') {
      emit(s_.substr(i_, 1), level);
      ++i_;
      return;
    }
    std::size_t end = i_;
    while (end < s_.size() && std::isalpha(static_cast<unsigned char>(s_[end]))) ++end;
    const std::string_view letters = s_.substr(i_, end - i_);
    const Symbol* best = nullptr;
    // A name only has to match the front of the letters, and what follows is left for the caller:
    // "\alphabet" gives α and then "bet".
    for (const auto& sym : kSymbols)
      if (letters.substr(0, sym.name.size()) == sym.name &&
          (best == nullptr || sym.name.size() > best->name.size()))
        best = &sym;
    if (best == nullptr) {
      // The read position stays on the first letter, so the caller goes on to print the unknown
      // name as ordinary text.
      emit("\\", level);
      return;
    }
    emit(best->utf8, level);
    i_ += best->name.size();
  }

  // One element after _ or ^: a braced group, an escape, or one character.
  void script(int level) {
    if (i_ >= s_.size()) return;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      group(level, true);
    } else if (c == '\\') {
      ++i_;
      escape(level);
    } else {
      // Without braces just one character is taken, so "x_10" lowers the 1 and not the 0; a
      // multi-byte character is kept whole.
      const std::size_t n = char_len(s_, i_);
      emit(s_.substr(i_, n), level);
      i_ += n;
    }
  }

  // The caller has already stepped past the opening brace. At the top level a "}" is ordinary
  // text, and a group left open simply ends with the text.
  void group(int level, bool braced) {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '}' && braced) {
        ++i_;
        return;
      }
      if (c == '{') {
        ++i_;
        group(level, true);
      } else if (c == '\\') {
        ++i_;
        // A "_" or "^" that ends the text has nothing to act on and is printed as it stands.
        escape(level);
      } else if ((c == '_' || c == '^') && i_ + 1 < s_.size()) {
        ++i_;
        // Levels are relative to the enclosing one: in "x_{a_b}" the a is at -1 and the b at -2.
        script(c == '_' ? level - 1 : level + 1);
      } else {
        const std::size_t n = char_len(s_, i_);
        emit(s_.substr(i_, n), level);
        i_ += n;
      }
    }
  }

  // A view, not a copy: the markup must outlive the parser, while the runs own their text.
  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<TextRun> runs_;
};

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c >> 5) == 0x6) {
      n = 2;
      cp = c & 0x1F;
    } else if ((c >> 4) == 0xE) {
      n = 3;
      cp = c & 0x0F;
    } else if ((c >> 3) == 0x1E) {
      n = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0 80
    // decodes to 0, below 0x80. Surrogates and values above 0x10FFFF are not valid UTF-8 either.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::vector<TextRun> parse_tex(std::string_view markup) { return Parser(markup).run(); }

std::string to_utf8(std::string_view bytes) {
  // The choice covers the whole text: one bad byte makes every byte from 0x80 up a Latin-1
  // character, even those that formed good sequences.
  if (valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Latin-1 values equal their code points and fit in two bytes: 0xE9 (é) becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace psens::host::graphics
