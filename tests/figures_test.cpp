// Several figures, hold, lines per column, line properties, legends and limits, read back from
// the .json figure file that print writes, against the values the same statements computed.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "host/graphics/figure.hpp"
#include "runtime/ops.hpp"

namespace psens::test {
namespace {

using nlohmann::json;

std::vector<double> column(const Matrix& m, std::size_t c) {
  return {m.re() + c * m.rows(), m.re() + (c + 1) * m.rows()};
}

// The numbers of a .json array; NaN, which JSON has no number for, is written as "NaN".
std::vector<double> numbers(const json& j) {
  std::vector<double> v;
  for (const auto& e : j) v.push_back(e.is_string() ? std::nan("") : e.get<double>());
  return v;
}

struct Session {
  TempDir dir;
  std::filesystem::path previous = std::filesystem::current_path();
  Workspace w;
  Session() { std::filesystem::current_path(dir.path); }
  ~Session() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
  }
  json figure(const std::string& statements) {
    const std::string error = w.run(statements + "; print('f.json')");
    EXPECT_EQ(error, "") << statements;
    return json::parse(read_file(dir / "f.json"));
  }
};

TEST(Figures, LinesFollowTheDataAndTheColourOrder) {
  struct Row {
    const char* statements;
    std::size_t lines;
    // Line k draws column k of Y, or row k when `rows`.
    bool rows;
  };
  const Row rows[] = {
      {"Y = [1 2; 3 4; 5 6]; plot([10 20 30], Y)", 2, false},
      {"Y = [1 2 3; 4 5 6]; plot([10 20 30], Y)", 2, true},
      {"Y = [1 2; 3 4; 5 6]; plot(Y)", 2, false},
      {"Y = [1 2 3]'; plot(Y, 'r')", 1, false},
      {"Y = [1 4; 2 5; 3 6]; hold on; plot(Y(:, 1)); plot(Y(:, 2)); hold off", 2, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.statements);
    Session run;
    const json f = run.figure(r.statements);
    ASSERT_EQ(f["series"].size(), r.lines);
    const Matrix& y = *run.w.interp.variable("Y");
    const Matrix yt = r.rows ? transpose(y) : y;
    for (std::size_t k = 0; k < r.lines; ++k) {
      EXPECT_EQ(numbers(f["series"][k]["y"]), column(yt, k)) << "line " << k + 1;
      const auto& colour = f["series"][k]["style"]["color"];
      if (f["series"][k]["spec"] == "") {
        const auto& expected = host::graphics::default_colors()[k];
        EXPECT_EQ(numbers(colour), (std::vector<double>{expected.r, expected.g, expected.b}));
      }
    }
  }
}

TEST(Figures, PropertiesLegendsAndLimitsAreKept) {
  Session run;
  const json f = run.figure(
      "plot(1:3, [1 2 3], 'LineWidth', 2, 'DisplayName', 'up'); hold on; "
      "plot(1:3, [3 2 1], 'Color', [0.1 0.2 0.3], 'MarkerSize', 9); "
      "legend show; legend('Location', 'southeast'); xlim([0 4]); grid off");
  ASSERT_EQ(f["series"].size(), 2u);
  EXPECT_EQ(f["series"][0]["style"]["line_width"], 2.0);
  EXPECT_EQ(f["series"][0]["display_name"], "up");
  EXPECT_EQ(numbers(f["series"][1]["style"]["color"]), (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(f["series"][1]["style"]["marker_size"], 9.0);
  EXPECT_EQ(f["legend"], (json{"up", "data2"}));
  EXPECT_EQ(f["legend_location"], "southeast");
  EXPECT_EQ(f["grid"], false);
  EXPECT_EQ(numbers(f["axes"]["x"]["lim"]), (std::vector<double>{0, 4}));
}

// Figures are numbered as Octave numbers them; each one drawn and never written is saved as
// figureN.png when the run ends, and a closed one is not; the current one after a close is
// the one Octave makes current.
TEST(Figures, EveryUnwrittenFigureIsSavedByItsNumber) {
  TempDir dir;
  const Result r = psens({"-e",
                          "figure(3); plot(1:3); h = figure; plot(4:6); figure(5); plot(1:2); "
                          "close(5); fprintf('%d %d\\n', h, gcf)"},
                         "", dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 3\n");  // as Octave: closing the current figure makes figure 3 current
  EXPECT_TRUE(std::filesystem::exists(dir / "figure1.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "figure3.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "figure5.png"));
}

TEST(Figures, PrintAndSaveasTakeOctavesForms) {
  const char* rows[][2] = {
      {"plot(1:3); print('-dpng', 'a')", "a.png"},
      {"plot(1:3); print('-dpngcairo', 'e')", "e.png"},
      {"plot(1:3); print -dsvg b.svg -r150", "b.svg"},
      {"plot(1:3); saveas(gcf, 'c.json')", "c.json"},
      {"plot(1:3); saveas(1, 'd', 'pdf')", "d.pdf"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Session run;
    EXPECT_EQ(run.w.run(row[0]), "");
    EXPECT_TRUE(std::filesystem::exists(run.dir / row[1]));
  }
}

// Each axes keeps its own series, labels, hold and legend, and the .json holds every axes with
// its grid place; the top level is the current axes.
TEST(Figures, SubplotsKeepTheirOwnAxes) {
  Session run;
  const json f = run.figure(
      "subplot(2, 2, 1); plot(1:3, [1 4 9]); title('a'); hold on; plot(1:3, [1 2 3]); "
      "subplot(2, 2, 2); plot([5 6], [7 8], 'r'); xlabel('b'); legend('two'); "
      "subplot(2, 2, [3 4]); plot(1:4); ylabel('c'); grid off; "
      "subplot(2, 2, 1); xlim([0 4])");
  const auto& all = f["subplots"];
  ASSERT_EQ(all.size(), 3u);
  struct Row {
    std::vector<int> cells;
    std::size_t lines;
    const char* title;
    const char* xlabel;
    const char* ylabel;
    bool hold, grid;
    std::vector<std::string> legend;
  };
  const Row rows[] = {
      {{1}, 2, "a", "", "", true, true, {}},
      {{2}, 1, "", "b", "", false, true, {"two"}},
      {{3, 4}, 1, "", "", "c", false, false, {}},
  };
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Row& r = rows[k];
    EXPECT_EQ(all[k]["rows"], 2);
    EXPECT_EQ(all[k]["cols"], 2);
    EXPECT_EQ(all[k]["cells"].get<std::vector<int>>(), r.cells);
    EXPECT_EQ(all[k]["series"].size(), r.lines);
    EXPECT_EQ(all[k]["title"], r.title);
    EXPECT_EQ(all[k]["xlabel"], r.xlabel);
    EXPECT_EQ(all[k]["ylabel"], r.ylabel);
    EXPECT_EQ(all[k]["hold"], r.hold);
    EXPECT_EQ(all[k]["grid"], r.grid);
    EXPECT_EQ(all[k]["legend"].get<std::vector<std::string>>(), r.legend);
    EXPECT_EQ(all[k]["current"], k == 0);
  }
  // Held lines go on in the colour order of their own axes.
  const auto& order = host::graphics::default_colors();
  EXPECT_EQ(numbers(all[0]["series"][1]["style"]["color"]),
            (std::vector<double>{order[1].r, order[1].g, order[1].b}));
  EXPECT_EQ(numbers(all[1]["series"][0]["y"]), (std::vector<double>{7, 8}));
  // The current axes are the last one selected, at the top level too.
  EXPECT_EQ(f["title"], "a");
  EXPECT_EQ(numbers(f["axes"]["x"]["lim"]), (std::vector<double>{0, 4}));
  EXPECT_EQ(numbers(all[0]["axes"]["x"]["lim"]), (std::vector<double>{0, 4}));
}

// A log axis: the data kept as given, the limits at whole decades, ticks at the powers of ten
// labelled in TeX, minor ticks between them; plot with hold off goes back to linear axes.
TEST(Figures, LogAxesKeepTheDataAndTickTheDecades) {
  struct Row {
    const char* statements;
    const char* xscale;
    const char* yscale;
    std::vector<double> xlim, ylim;
    std::vector<std::string> ylabels;
  };
  const Row rows[] = {
      {"semilogy([1 2 3], [2e-3 5 1e4])",
       "linear",
       "log",
       {1, 3},
       {1e-3, 1e4},
       {"10^{-3}", "10^{-2}", "10^{-1}", "10^{0}", "10^{1}", "10^{2}", "10^{3}", "10^{4}"}},
      {"semilogx([0.5 20], [0 1])", "log", "linear", {0.1, 100}, {0, 1}, {}},
      {"loglog([-1 0 1 10 100], [5 6 0 8 9])",
       "log",
       "log",
       {1, 100},
       {1, 10},
       {"10^{0}", "10^{1}"}},
      {"plot(1:3, [10 20 30]); set(gca, 'YScale', 'log')",
       "linear",
       "log",
       {1, 3},
       {10, 100},
       {"10^{1}", "10^{2}"}},
      {"semilogx([1 100], [1 2]); plot([1 100], [1 2])", "linear", "linear", {0, 100}, {1, 2}, {}},
      {"semilogx([1 100], [1 2]); hold on; plot([1 100], [3 4])",
       "log",
       "linear",
       {1, 100},
       {1, 4},
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.statements);
    Session run;
    const json f = run.figure(r.statements);
    EXPECT_EQ(f["axes"]["x"]["scale"], r.xscale);
    EXPECT_EQ(f["axes"]["y"]["scale"], r.yscale);
    EXPECT_EQ(numbers(f["axes"]["x"]["lim"]), r.xlim);
    EXPECT_EQ(numbers(f["axes"]["y"]["lim"]), r.ylim);
    if (!r.ylabels.empty()) {
      EXPECT_EQ(f["axes"]["y"]["labels"].get<std::vector<std::string>>(), r.ylabels);
      std::vector<double> ticks;
      for (const auto& l : r.ylabels) ticks.push_back(std::stod("1e" + l.substr(4)));
      EXPECT_EQ(numbers(f["axes"]["y"]["ticks"]), ticks);
      // 2, 3, ..., 9 times each power of ten inside the axis.
      const auto minor = numbers(f["axes"]["y"]["minor"]);
      EXPECT_EQ(minor.size(), 8 * (ticks.size() - 1));
      for (double m : minor) EXPECT_TRUE(m > r.ylim[0] && m < r.ylim[1]) << m;
    }
  }
  // The points a log axis cannot show stay in the data, and Octave's warning says so.
  TempDir dir;
  const Result out = psens(
      {"-o", "f.json", "-e", "loglog([-1 0 1 10 100], [5 6 0 8 9]); hold on; loglog(1:2, 1:2)"}, "",
      dir.path);
  ASSERT_EQ(out.status, 0) << out.err;
  // Once: the held line added after it has nothing to leave out.
  const std::string warning = "warning: axis: omitting non-positive data in log plot";
  const auto at = out.err.find(warning);
  EXPECT_NE(at, std::string::npos) << out.err;
  EXPECT_EQ(out.err.find(warning, at + 1), std::string::npos) << out.err;
  const json f = json::parse(read_file(dir / "f.json"));
  EXPECT_EQ(numbers(f["series"][0]["x"]), (std::vector<double>{-1, 0, 1, 10, 100}));
}

TEST(Figures, TextsKeepTheirPlaceAndStyle) {
  Session run;
  const json f = run.figure(
      "plot(1:3); text(2, 2.5, 'peak \\mu', 'FontSize', 14, 'Color', 'r', "
      "'HorizontalAlignment', 'center'); text([1 3], [1 3], 'end', 'Color', [0 0.5 1])");
  const auto& t = f["texts"];
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0]["x"], 2.0);
  EXPECT_EQ(t[0]["y"], 2.5);
  EXPECT_EQ(t[0]["string"], "peak \\mu");
  EXPECT_EQ(t[0]["font_size"], 14.0);
  EXPECT_EQ(numbers(t[0]["color"]), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(t[0]["horizontal_alignment"], "center");
  EXPECT_EQ(t[2]["x"], 3.0);
  EXPECT_EQ(t[2]["font_size"], 10.0);  // Octave's default
  EXPECT_EQ(t[2]["horizontal_alignment"], "left");
  EXPECT_EQ(numbers(t[2]["color"]), (std::vector<double>{0, 0.5, 1}));
  // A plot with hold off clears the axes of their texts, as Octave's does.
  EXPECT_TRUE(run.figure("plot(1:2)")["texts"].empty());
}

// histogram: bins of one round width over the data, the last one closed, each bar as high as
// its count; histcounts gives what it draws.
TEST(Figures, HistogramBinsCoverTheDataInRoundWidths) {
  const char* rows[] = {
      "x = [0.12 0.31 0.33 0.5 0.77 0.98]; histogram(x, 4); [n, e] = histcounts(x, 4);",
      "x = mod((1:500) * 0.618, 1) * 30 - 7; histogram(x, 25); [n, e] = histcounts(x, 25);",
      "x = mod((1:1000) * 0.618, 1) .^ 2; histogram(x); [n, e] = histcounts(x);",
      "x = [3 3 3]; histogram(x, 2); [n, e] = histcounts(x, 2);",
      "x = [1 2 NaN 4 10]; histogram(x, [0 2 5 10]); [n, e] = histcounts(x, [0 2 5 10]);",
      "x = 1:10; histogram(x, 3); [n, e] = histcounts(x, 3);",
      // Spans no round width fits: beyond the largest double, and denormal.
      "x = [-1e308 0 1e308]; histogram(x, 3); [n, e] = histcounts(x, 3);",
      "x = [-1e308 0 1e308]; histogram(x); [n, e] = histcounts(x);",
      "x = [0 4.9e-324 0]; histogram(x, 2); [n, e] = histcounts(x, 2);",
  };
  for (const char* statements : rows) {
    SCOPED_TRACE(statements);
    Session run;
    const json f = run.figure(statements);
    const Matrix &x = *run.w.interp.variable("x"), &n = *run.w.interp.variable("n"),
                 &e = *run.w.interp.variable("e");
    ASSERT_EQ(e.numel(), n.numel() + 1);
    // Every finite value falls in exactly one bin: [e_k, e_k+1), the last one closed.
    double total = 0;
    for (std::size_t k = 0; k < n.numel(); ++k) {
      double in_bin = 0;
      for (std::size_t i = 0; i < x.numel(); ++i) {
        const double v = x.real(i);
        const bool last = k + 1 == n.numel();
        if (v >= e.real(k) && (v < e.real(k + 1) || (last && v == e.real(k + 1)))) in_bin += 1;
      }
      EXPECT_EQ(n.real(k), in_bin) << "bin " << k + 1;
      total += n.real(k);
    }
    double finite = 0;
    for (std::size_t i = 0; i < x.numel(); ++i) finite += std::isfinite(x.real(i)) ? 1 : 0;
    EXPECT_EQ(total, finite);
    // The bars: one outline per bin, from edge to edge, as high as the count.
    const auto bx = numbers(f["series"][0]["x"]);
    ASSERT_EQ(f["series"].size(), 1u);
    ASSERT_EQ(bx.size(), 6 * n.numel());
    for (std::size_t k = 0; k < n.numel(); ++k) {
      EXPECT_EQ(bx[6 * k + 1], e.real(k));
      EXPECT_EQ(bx[6 * k + 2], e.real(k + 1));
      EXPECT_EQ(f["series"][0]["y"][6 * k + 1].get<double>(), n.real(k));
    }
  }
  // A number of bins gives that many bins of one width (a round one) whose edges lie on its
  // multiples, and no wider than it takes to cover the data.
  Session run;
  ASSERT_EQ(run.w.run("[n, e] = histcounts(mod((1:500) * 0.618, 1) * 30 - 7, 25);"), "");
  const Matrix& e = *run.w.interp.variable("e");
  ASSERT_EQ(e.numel(), 26u);
  const double w = e.real(1) - e.real(0);
  EXPECT_EQ(w, 2.0);
  for (std::size_t k = 0; k < e.numel(); ++k) EXPECT_EQ(e.real(k), e.real(0) + w * k);
  EXPECT_EQ(std::fmod(e.real(0), w), 0.0);
}

}  // namespace
}  // namespace psens::test
