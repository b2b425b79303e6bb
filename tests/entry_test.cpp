// The entry protocol every plug-in shares, through the host: counts, version choice, intake,
// hand-back, and what the loader refuses.
#include <dlfcn.h>

#include <cstring>

#include "runtime/ops.hpp"
#include "support.hpp"

namespace psens {
namespace {

using test::C;
using test::R;
using test::S;

class Entry : public test::HostTest {
 protected:
  Entry() { host.add_plugin_dir(PSENS_TEST_PLUGIN_DIR); }
};

TEST_F(Entry, CountChecksComeFirstAndInputsBeforeOutputs) {
  struct Case {
    const char* fn;
    int nlhs, nrhs;
    const char* message;
  };
  const Case cases[] = {
      {"disk_linear_field", 1, 5, "Too many input arguments."},
      {"disk_linear_field", 3, 4, "Too many output arguments."},
      {"disk_linear_field", 3, 5, "Too many input arguments."},
      {"no_outputs", 1, 2, "Too many output arguments."},
      {"no_outputs", 0, 3, "Too many input arguments."},
  };
  for (const auto& c : cases) {
    std::vector<Matrix> in(static_cast<std::size_t>(c.nrhs), S(1));
    EXPECT_EQ(error_of(c.fn, c.nlhs, in), c.message) << c.fn << " " << c.nlhs << "/" << c.nrhs;
  }
  EXPECT_EQ(error_of("no_outputs", 0, {S(1), S(2)}), "");
}

TEST_F(Entry, FirstInputWithImaginaryStorageSelectsTheComplexVersion) {
  struct Case {
    std::vector<Matrix> in;
    double version;
  };
  const Case cases[] = {
      {{S(2)}, 0},          {{S(2), S(3), S(4)}, 0},
      {{S(2), C(3, 0)}, 1},  // an all-zero imaginary part still counts
      {{C(2, 0)}, 1},       {{S(2), S(3), C(0, 1)}, 1},
  };
  for (const auto& c : cases) {
    const auto out = call("entry_probe", 1, c.in);
    EXPECT_EQ(out[0].real(0), c.version);
    EXPECT_EQ(out[0].is_complex(), c.version == 1.0);
  }
}

TEST_F(Entry, OutputCountZeroStillHandsBackTheFirst) {
  const auto none = call("entry_probe", 0, {S(5)});
  EXPECT_TRUE(none[0].is_scalar());
  const auto one = call("entry_probe", 1, {S(5)});
  EXPECT_EQ(one.size(), 1u);
  const auto two = call("entry_probe", 2, {S(5)});
  EXPECT_EQ(two[1].real(0), 5.0);
}

TEST_F(Entry, UndefinedOutputIsRefusedAndNothingLeaks) {
  EXPECT_EQ(error_of("entry_probe", 2, {S(0)}), "entry_probe: output copy was never assigned.");
  // Asked for one output only, the unassigned second one does not matter.
  EXPECT_EQ(error_of("entry_probe", 1, {S(0)}), "");
}

TEST_F(Entry, MissingTrailingInputsAreUndefinedNotReported) {
  EXPECT_EQ(error_of("entry_probe", 1, {}), "variable x undefined, line 7");
}

TEST_F(Entry, TextInputIsRefusedNamingFunctionAndArgument) {
  EXPECT_EQ(error_of("disk_linear_field", 1, {S(1), Matrix::text("abc")}),
            "disk_linear_field: argument 2 (r) must be a numeric matrix, not text.");
}

TEST_F(Entry, InputsAreNotChanged) {
  mxArray* in[4] = {mxCreateDoubleScalar(1e5), mxCreateDoubleScalar(0.5e-3),
                    mxCreateDoubleMatrix(1, 1, mxCOMPLEX), mxCreateDoubleScalar(1e-3)};
  *mxGetPr(in[2]) = 20e-6;
  std::vector<Matrix> before;
  for (auto* a : in) before.push_back(a->value());
  mxArray* out[2] = {};
  {
    host::Host::Scope scope(host);
    mexCallMATLAB(2, out, 4, in, "disk_linear_field");
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(identical(in[k]->value(), before[static_cast<std::size_t>(k)]));
    EXPECT_TRUE(out[0]->value().is_complex());
  }
  for (auto* a : in) mxDestroyArray(a);
}

// The one-call form the runtime reads arrays with must give what the usual several-call forms
// give.
TEST(ArrayExtensions, OneCallInfoMatchesTheUsualForms) {
  struct Case {
    std::size_t m, n;
    bool complex;
  };
  const Case cases[] = {{1, 1, false}, {1, 1, true}, {2, 3, false}, {0, 3, false}, {1, 0, true}};
  for (const auto& c : cases) {
    mxArray* a = mxCreateDoubleMatrix(c.m, c.n, c.complex ? mxCOMPLEX : mxREAL);
    psensArrayInfo info;
    psensGetArrayInfo(a, &info);
    EXPECT_EQ(info.m, mxGetM(a));
    EXPECT_EQ(info.n, mxGetN(a));
    EXPECT_EQ(info.pr, mxGetPr(a));
    EXPECT_EQ(info.pi, mxGetPi(a));
    EXPECT_EQ(info.pi != nullptr, c.complex);
    EXPECT_EQ(info.is_double, 1);
    mxDestroyArray(a);
  }
  mxArray* text = mxCreateString("ab");
  psensArrayInfo info;
  psensGetArrayInfo(text, &info);
  EXPECT_EQ(info.is_double, 0);
  EXPECT_EQ(info.n, 2u);
  mxDestroyArray(text);
}

TEST_F(Entry, EveryPluginReportsTheInterfaceVersion) {
  void* h = dlopen(PSENS_PLUGIN_DIR "/disk_linear_field.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  auto version = reinterpret_cast<const char* (*)()>(dlsym(h, "mexVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), "MATLAB 5.2 native (inlined)");
  dlclose(h);
}

TEST_F(Entry, LoaderRefusesUnknownForeignAndOutsideNames) {
  EXPECT_EQ(error_of("no_such_function", 1, {}), "Undefined function 'no_such_function'.");
  EXPECT_EQ(error_of("../plugins/disk_linear_field", 1, {}),
            "Undefined function '../plugins/disk_linear_field'.");
  const std::string foreign = error_of("wrong_version", 0, {});
  EXPECT_NE(foreign.find("is not a plug-in of this host"), std::string::npos) << foreign;
  EXPECT_NE(foreign.find("some other host 1.0"), std::string::npos) << foreign;
}

TEST_F(Entry, CallsByNameAreCountedWithTheirLines) {
  host.set_counting(true);
  call("disk_linear_field", 2, {S(1), S(0), S(1), S(1)});
  call("disk_linear_field", 2, {S(1), S(0), S(1), S(1)});
  EXPECT_EQ(host.call_count("disk_linear_field"), 2);
  EXPECT_EQ(host.call_count("cos"), 0);
}

}  // namespace
}  // namespace psens

namespace psens {
namespace {

TEST(Interrupt, ARequestStopsTheNextCallOnceAndTheHostCarriesOn) {
  host::Host h{{PSENS_PLUGIN_DIR}};
  const std::vector<Matrix> in = {test::S(1e5), test::S(0), test::S(20e-6), test::S(1e-3)};
  host::request_interrupt();
  try {
    h.call("disk_linear_field", 1, in);
    ADD_FAILURE() << "the call ran";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.message, "Interrupted.");
  }
  EXPECT_NO_THROW(h.call("disk_linear_field", 1, in));
  host::request_interrupt();
  host::clear_interrupt();
  EXPECT_NO_THROW(h.call("cos", 1, {test::S(0)}));
}

}  // namespace
}  // namespace psens
