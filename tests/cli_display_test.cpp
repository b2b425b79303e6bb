// How values are shown. The expected texts are what GNU Octave 7 prints for the same statements
// (tests/cli_display_cases.m holds them as a script, to check them against Octave again).
#include <gtest/gtest.h>

#include <string>

#include "cli_support.hpp"

namespace psens::test {
namespace {

// One table entry: statements to run and the exact text they must print, blank lines and trailing
// spaces included. An empty `shown` demands that nothing is printed, as for `format long`.
struct Row {
  const char* statements;
  const char* shown;
};

// Runs the whole table in one workspace, so variables and the display format carry over from row
// to row and the order of rows matters. A leading `format long` governs all rows after it, and the
// row `x` prints the 1 that an earlier row stored.
void check(const Row* begin, const Row* end) {
  Workspace w;
  for (const Row* r = begin; r != end; ++r)
    EXPECT_EQ(w.shown(r->statements), r->shown) << r->statements;
}

// Format short gives about five significant digits: 100.5 shows as 100.50 and 12345.6 as
// 1.2346e+04. Whole numbers stay whole longer, 1234567 still in full but 12345678 with an
// exponent. Negative zero loses its sign.
TEST(CliDisplay, RealScalarsAndMatricesInFormatShort) {
  // The elements of a matrix share one format. In `[0.5 123.25]` both get four decimals and the
  // width of the larger, and in `[1e-4 1]` the small one forces an exponent on both. A zero among
  // fractions is a bare 0, padded to the column width.
  const Row rows[] = {
      {"a = 5", "a = 5\n"},
      {"a = -5", "a = -5\n"},
      {"b = -5.7944e-04", "b = -5.7944e-04\n"},
      {"c = 100.5", "c = 100.50\n"},
      {"d = 12345.6", "d = 1.2346e+04\n"},
      {"e = 0.05", "e = 0.050000\n"},
      {"f = 0.5", "f = 0.5000\n"},
      {"b1 = 1234.5", "b1 = 1234.5\n"},
      {"am = 0.001", "am = 1.0000e-03\n"},
      {"u = 1e5", "u = 100000\n"},
      {"a1 = 1234567", "a1 = 1234567\n"},
      {"a2 = 12345678", "a2 = 1.2346e+07\n"},
      {"v = 2^53", "v = 9.0072e+15\n"},
      {"x = -0", "x = 0\n"},
      {"ae = Inf", "ae = Inf\n"},
      {"af = -Inf", "af = -Inf\n"},
      {"ag = NaN", "ag = NaN\n"},
      {"g = [1.5 2.25]", "g =\n\n   1.5000   2.2500\n\n"},
      {"h = [1 -2 3]", "h =\n\n   1  -2   3\n\n"},
      {"k = [1 Inf]", "k =\n\n     1   Inf\n\n"},
      {"l = [1.5 NaN]", "l =\n\n   1.5000      NaN\n\n"},
      {"b7 = [1 NaN -Inf]", "b7 =\n\n     1   NaN  -Inf\n\n"},
      {"m = [1e-4 1]", "m =\n\n   1.0000e-04   1.0000e+00\n\n"},
      {"n = [100000.5 2]", "n =\n\n   1.0000e+05   2.0000e+00\n\n"},
      {"a8 = [0.5 123.25]", "a8 =\n\n     0.5000   123.2500\n\n"},
      {"a9 = [0.05 1]", "a9 =\n\n   0.050000   1.000000\n\n"},
      {"ad = [1 0.5; 0 -2]", "ad =\n\n   1.0000   0.5000\n        0  -2.0000\n\n"},
      {"ao = [1.5 0]", "ao =\n\n   1.5000        0\n\n"},
      {"ak = [1e5 1]", "ak =\n\n   100000        1\n\n"},
      {"y = [1;2;3]", "y =\n\n   1\n   2\n   3\n\n"},
      {"b8 = [1;-2.5]", "b8 =\n\n   1.0000\n  -2.5000\n\n"},
      {"c2 = [1e-10 1e10]", "c2 =\n\n   1.0000e-10   1.0000e+10\n\n"},
  };
  check(std::begin(rows), std::end(rows));
}

// A complex scalar keeps a place for the sign of its real part, hence two blanks after `=` in `p =
// 0.5000` but one in `ab = -1.5000`. The imaginary sign becomes the joining operator. An imaginary
// part of zero still shows when the value is stored as complex.
TEST(CliDisplay, ComplexEmptyAndText) {
  // In `b3` the zero imaginary part is padded to the ten characters of 1.0000e-04. An empty value
  // shows its dimensions on one line, while empty text shows nothing after the equals sign and its
  // blank.
  const Row rows[] = {
      {"o = [1+2i 3-4i]", "o =\n\n   1 + 2i   3 - 4i\n\n"},
      {"p = 0.5+0.25i", "p =  0.5000 + 0.2500i\n"},
      {"aa = 2i", "aa =  0 + 2i\n"},
      {"ab = -1.5 - 2.5i", "ab = -1.5000 - 2.5000i\n"},
      {"c1 = 3 - 4i", "c1 =  3 - 4i\n"},
      {"c = complex(1,0)", "c =  1 + 0i\n"},
      {"b3 = complex(1e-4,0)", "b3 =  1.0000e-04 +          0i\n"},
      {"b5 = 1e5+2i", "b5 =  100000 +      2i\n"},
      {"ah = 1e-5+1i", "ah =  1.0000e-05 + 1.0000e+00i\n"},
      {"q = [1.5+2i; 3-0.25i]", "q =\n\n   1.5000 + 2.0000i\n   3.0000 - 0.2500i\n\n"},
      {"b4 = [1+0.5i 100+2i]", "b4 =\n\n     1.0000 +   0.5000i   100.0000 +   2.0000i\n\n"},
      {"ap = complex([1 2], 0)", "ap =\n\n   1 + 0i   2 + 0i\n\n"},
      {"r = []", "r = [](0x0)\n"},
      {"t = zeros(0,3)", "t = [](0x3)\n"},
      {"t = 1:0", "t = [](1x0)\n"},
      {"s = 'text'", "s = text\n"},
      {"aj = ''", "aj = \n"},
      {"ai = ['ab';'cd']", "ai =\n\nab\ncd\n\n"},
  };
  check(std::begin(rows), std::end(rows));
}

TEST(CliDisplay, FormatLong) {
  const Row rows[] = {
      {"format long", ""},
      {"d1 = pi", "d1 = 3.141592653589793\n"},
      {"d2 = 0.5", "d2 = 0.500000000000000\n"},
      {"d3 = 0.05", "d3 = 5.000000000000000e-02\n"},
      {"d5 = 100.5", "d5 = 100.5000000000000\n"},
      {"d6 = 12345.6", "d6 = 12345.60000000000\n"},
      {"e9 = 123456789.5", "e9 = 123456789.5000000\n"},
      {"er = -1.44859375e-4", "er = -1.448593750000000e-04\n"},
      {"e3 = 123456789", "e3 = 123456789\n"},
      {"e4 = 1e15", "e4 = 1000000000000000\n"},
      {"e5 = 1e16", "e5 = 1.000000000000000e+16\n"},
      {"d7 = [pi; exp(1)]", "d7 =\n\n   3.141592653589793\n   2.718281828459045\n\n"},
      {"d8 = [1 2 3]", "d8 =\n\n   1   2   3\n\n"},
      {"d9 = [0.5 1234.5]", "d9 =\n\n   5.000000000000000e-01   1.234500000000000e+03\n\n"},
      {"f1 = [1.5 -2]", "f1 =\n\n   1.500000000000000  -2.000000000000000\n\n"},
      {"e1 = 1+2.5i", "e1 =  1.000000000000000 + 2.500000000000000i\n"},
      {"e2 = complex(-1.448593750000000e-04, 0)",
       "e2 = -1.448593750000000e-04 +                     0i\n"},
  };
  check(std::begin(rows), std::end(rows));
}

// Columns are split to fit 80 characters. In `1:17` each takes 5, so 16 fill the line exactly; in
// `w` each takes 9, so 8 fit and a ninth would need 81. Complex columns break after six, although
// seven of 11 characters would fit, so their limit is not the printed width alone.
TEST(CliDisplay, WideMatricesSplitIntoColumnChunks) {
  const Row rows[] = {
      {"z = 1:17",
       "z =\n\n Columns 1 through 16:\n\n"
       "    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15   16\n\n"
       " Column 17:\n\n   17\n\n"},
      {"w = (1:9)*1000.5",
       "w =\n\n Columns 1 through 8:\n\n"
       "   1000.5   2001.0   3001.5   4002.0   5002.5   6003.0   7003.5   8004.0\n\n"
       " Column 9:\n\n   9004.5\n\n"},
      {"c = (1:12) + 2i",
       "c =\n\n Columns 1 through 6:\n\n"
       "    1 +  2i    2 +  2i    3 +  2i    4 +  2i    5 +  2i    6 +  2i\n\n"
       " Columns 7 through 12:\n\n"
       "    7 +  2i    8 +  2i    9 +  2i   10 +  2i   11 +  2i   12 +  2i\n\n"},
      {"disp(1:18)",
       " Columns 1 through 16:\n\n"
       "    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15   16\n\n"
       " Columns 17 and 18:\n\n   17   18\n"},
  };
  check(std::begin(rows), std::end(rows));
}

// A semicolon silences only its own statement and never `disp`. An indexed assignment shows the
// whole variable, not the element, and an ignored `~` output shows nothing.
TEST(CliDisplay, DispAndSilencing) {
  const Row rows[] = {
      {"disp(5); disp(-0.5); disp([1 2]); disp(3+4i); disp('hi')",
       "5\n-0.5000\n   1   2\n 3 + 4i\nhi\n"},
      {"disp([]); disp(zeros(0,3)); disp([1.5;2])", "[](0x0)\n[](0x3)\n   1.5000\n   2.0000\n"},
      {"x = 1; y = 2, z = 3;", "y = 2\n"},
      {"x", "x = 1\n"},  // a variable shows under its own name
      {"x + 1", "ans = 2\n"},
      {"[q, w] = size(ones(2, 3))", "q = 2\nw = 3\n"},
      {"[~, w] = size(ones(2, 3))", "w = 3\n"},
      {"v = [1 2]; v(2) = 5", "v =\n\n   1   5\n\n"},
      {"for k = 1:2, k, end", "k = 1\nk = 2\n"},
  };
  check(std::begin(rows), std::end(rows));
}

// The same statements as a script, shown by psens and by GNU Octave when it is installed.
TEST(CliDisplay, SameAsOctaveForTheCasesScript) {
  const std::string octave = "/usr/bin/octave-cli";
  // A machine without an executable octave-cli skips the test instead of failing it, so a pass
  // elsewhere does not show that the two programs agree.
  if (access(octave.c_str(), X_OK) != 0) GTEST_SKIP() << "octave-cli is not installed";
  const std::string script = std::string(PSENS_SOURCE_DIR) + "/tests/cli_display_cases.m";
  const Result ours = psens({script});
  // The options keep the startup banner and the user's own settings, such as another display
  // format, out of the compared output.
  const Result theirs = run_program(octave, {"--no-gui", "--no-init-file", "--quiet", script});
  // The status is asserted first, so that a script that stopped early reports its error text and
  // not just a difference in output.
  ASSERT_EQ(ours.status, 0) << ours.err;
  EXPECT_EQ(ours.out, theirs.out);
}

}  // namespace
}  // namespace psens::test
