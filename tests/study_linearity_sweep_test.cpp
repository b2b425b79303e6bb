// linearity_sweep: the linearity error against pressure.
#include "study_support.hpp"

namespace psens::test {
namespace {

class LinearitySweepTest : public StudyTest {
 protected:
  // The (X, Y) series of the one plot call.
  std::pair<Matrix, Matrix> plotted() {
    const auto plot = seen().of("plot");
    EXPECT_EQ(plot.size(), 1u);
    // ASSERT macros need a void function, so a wrong number of plot calls is reported above and an
    // empty pair returned; the callers' own column check then ends the test before any element is
    // read.
    if (plot.size() != 1 || plot[0]->args.size() < 2) return {};
    return {plot[0]->args[0], plot[0]->args[1]};
  }
};

TEST_F(LinearitySweepTest, TwentyOnePressuresDownwardsAndTheirCalls) {
  call("linearity_sweep", 0, {S(3), design_vector()});
  const double P = 15 * 6895.0, d = P / 20;
  // 15 * 6895 / 20 is exact, so the last pressure is exactly 0 and makes no call.
  EXPECT_EQ(P - 20 * d, 0.0);
  const auto bridge = seen().of("bridge_signal");
  ASSERT_EQ(bridge.size(), 21u);
  std::vector<int> lines(21, 74);
  lines[0] = 62;
  EXPECT_EQ(host.call_lines("bridge_signal"), lines);
  EXPECT_EQ(host.call_lines("piezo"), std::vector<int>{44});
  // The sweep's offset is 3 um where opt has 2 um: 100 * (1.2 + 1 + 2.6667) + 200 = 686.67.
  const double R0 = 100 * ((2 * 3e-6) / 5e-6 + 1 + 16e-6 / 6e-6) + 200;
  for (std::size_t i = 0; i < bridge.size(); ++i) {
    const auto& args = bridge[i]->args;
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[0].real(0), 3.0);
    // Full pressure is passed twice: call 0 is the reference and call 1 is the first sweep step, P
    // - d * 0. Call 20 gets P - 19 d = 5171.25.
    EXPECT_EQ(args[1].real(0), i == 0 ? P : P - d * (i - 1.0)) << "call " << i;
    EXPECT_EQ(args[4].real(0), 10 * 1e-6);  // RL = Le
    // Rs * 2 n l / w = 100 * 2 * 10 / 5 = 400, the resistance added by the 10 um length.
    EXPECT_TRUE(near_rel(args[5].real(0), 400.0, 1e-12));
    EXPECT_TRUE(near_rel(args[6].real(0), R0, 1e-13));
    EXPECT_EQ(args[7].real(0), 5000.0);
    EXPECT_TRUE(args[8].is_complex() && args[9].is_complex());
  }
  const auto [X, Y] = plotted();
  ASSERT_EQ(X.cols(), 21u);
  for (std::size_t k = 0; k < 21; ++k)
    EXPECT_TRUE(near_rel(X.real(k), 15 * (1 - k / 20.0), 1e-13)) << "X(" << k + 1 << ")";
  EXPECT_EQ(X.real(20), 0.0);
  EXPECT_EQ(seen().of("plot")[0]->text(2), "b^");
  EXPECT_EQ(seen().names(kGraphics),
            (std::vector<std::string>{"plot", "title", "xlabel", "ylabel"}));
  EXPECT_EQ(seen().of("title")[0]->text(0), "Linearity Error");
  EXPECT_EQ(seen().of("xlabel")[0]->text(0), "Effective Pressure (psi)");
  EXPECT_EQ(seen().of("ylabel")[0]->text(0), "Linearity Error (%)");
  for (const auto& [name, line] :
       {std::pair{"plot", 87}, {"title", 88}, {"xlabel", 89}, {"ylabel", 90}})
    EXPECT_EQ(host.call_lines(name), std::vector<int>{line}) << name;
}

TEST_F(LinearitySweepTest, ErrorSeriesAgainstTheEndPointLine) {
  // Vout = c q^n: the error at s = p/P is s^n - s of full scale, whatever c.
  for (int power : {1, 2, 3}) {
    // plotted() expects exactly one plot call, so the record left by the previous power has to go
    // first.
    seen() = StandIns{};
    seen().bridge_power = power;
    seen().bridge_scale = 1e-9;
    call("linearity_sweep", 0, {S(1), design_vector()});
    const auto [X, Y] = plotted();
    ASSERT_EQ(Y.cols(), 21u);
    for (std::size_t k = 0; k < 21; ++k) {
      const double s = 1 - k / 20.0;
      // At s = 0.5 the error is 0 for power 1, -25 for power 2 and -37.5 for power 3. The
      // tolerance is absolute because the expected value is 0 at both ends and, for power 1,
      // everywhere.
      EXPECT_NEAR(Y.real(k), 100 * (std::pow(s, power) - s), 1e-11)
          << "power " << power << ", k = " << k + 1;
      if (k == 20) {
        EXPECT_EQ(Y.at(k), cplx(0.0));  // p = 0: no call, V = L = 0, e = 0
      }
    }
  }
}

TEST_F(LinearitySweepTest, ATinyLastPressureIsStillCalled) {
  // 1 psi: 6895 / 20 = 344.75 is exact too; pick a pressure whose last step leaves a residue.
  const double psi = 0.1;
  const double P = psi * 6895, d = P / 20;
  // Rounding decides whether 20 steps of d land exactly on 0, so the expected count is settled at
  // run time: the full-pressure call and 20 nonzero steps make 21, and a nonzero remainder adds a
  // 22nd.
  const bool residue = P - d * 20 != 0.0;
  call("linearity_sweep", 0, {S(1), R({psi, 1, 5, 1000, 20, 100, 10, 27})});
  EXPECT_EQ(host.call_count("bridge_signal"), residue ? 22 : 21);
}

TEST_F(LinearitySweepTest, ElementSevenSetsTheEffectiveLength) {
  call("linearity_sweep", 0, {S(1), R({15, 1, 5, 1000, 20, 100, 25, 27})});
  const auto bridge = seen().of("bridge_signal");
  ASSERT_FALSE(bridge.empty());
  EXPECT_EQ(bridge[0]->args[4].real(0), 25 * 1e-6);
  // 100 * 2 * 25 / 5 = 1000, so the added resistance follows element seven as well.
  EXPECT_TRUE(near_rel(bridge[0]->args[5].real(0), 1000.0, 1e-12));
}

TEST_F(LinearitySweepTest, MatrixFactorGivesMatrixGaugeFactors) {
  // opt's decoding refuses a factor that is not 1-by-1, but the sweep lets it through and both
  // gauge factors take its shape.
  seen().piezo_result = R({1.0, 2.0});
  call("linearity_sweep", 0, {S(1), design_vector()});
  const auto bridge = seen().of("bridge_signal");
  ASSERT_FALSE(bridge.empty());
  EXPECT_EQ(bridge[0]->args[8].cols(), 2u);
  EXPECT_EQ(bridge[0]->args[9].cols(), 2u);
}

TEST_F(LinearitySweepTest, Errors) {
  struct Case {
    std::vector<Matrix> in;
    int nlhs;
    bool empty_vout;
    std::string message;
  };
  // The first two cases lack the design vector and stop at its guard. The two index errors come
  // from different places: seven elements fail while in(8) is decoded, an empty Vout only after
  // bridge_signal has returned.
  const Case cases[] = {
      {{S(1)}, 0, false, "variable in undefined, line 19"},
      {{}, 0, false, "variable in undefined, line 19"},
      {{S(1), R({15, 1, 5, 1000, 20, 100, 10})}, 0, false, "Index exceeds matrix dimensions."},
      {{S(1), design_vector()}, 0, true, "Index exceeds matrix dimensions."},
      {{S(1), design_vector()}, 1, false, "Too many output arguments."},
      {{S(1), design_vector(), S(0)}, 0, false, "Too many input arguments."},
  };
  for (const auto& c : cases) {
    // Clearing the record lets the last check below speak for this case alone: a run that fails
    // must not have drawn anything.
    seen().calls.clear();
    seen().bridge_fixed = c.empty_vout;  // an empty Vout has no first element
    seen().bridge_result = Matrix();
    EXPECT_EQ(error_of("linearity_sweep", c.nlhs, c.in), c.message);
    EXPECT_TRUE(seen().names(kGraphics).empty()) << c.message;
  }
}

}  // namespace
}  // namespace psens::test
