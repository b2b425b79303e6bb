// Several figures, hold, lines per column, line properties, legends and limits, read back from
// the .json figure file that print writes, against the values the same statements computed.
#include <gtest/gtest.h>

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

std::vector<double> numbers(const json& j) {
  std::vector<double> v;
  for (const auto& e : j) v.push_back(e.get<double>());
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

}  // namespace
}  // namespace psens::test
