// A call by name from inside a body (mccCallMATLAB) and the same call made with arrays through
// the MEX interface must reach the same function with the same effect: the same results to the
// bit, the same errors, the same counts and lines.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/services.hpp"
#include "support.hpp"

namespace psens::test {
namespace {

class CallByName : public HostTest {
 protected:
  CallByName() { host.add_plugin_dir(PSENS_TEST_PLUGIN_DIR); }

  // The results of `name` called as a body calls it.
  std::vector<Matrix> from_body(const char* name, int nlhs, const std::vector<Matrix>& in,
                                int line) {
    host::Host::Scope scope(host);
    std::vector<const Matrix*> ptrs;
    for (const Matrix& m : in) ptrs.push_back(&m);
    std::vector<Matrix> out(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1));
    mccCallMATLAB(nlhs, out.data(), static_cast<int>(in.size()), ptrs.data(), name, line);
    return out;
  }
  // The results of the same call made with arrays through the usual MEX call.
  std::vector<Matrix> with_arrays(const char* name, int nlhs, const std::vector<Matrix>& in) {
    host::Host::Scope scope(host);
    std::vector<mxArray*> args;
    for (const Matrix& m : in) args.push_back(host::make_array(Matrix(m)));
    std::vector<mxArray*> results(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    psensCallMATLAB(nlhs, results.data(), static_cast<int>(args.size()), args.data(), name, 0);
    std::vector<Matrix> out;
    for (mxArray* r : results) {
      out.push_back(r != nullptr ? r->value() : Matrix());
      mxDestroyArray(r);
    }
    for (mxArray* a : args) mxDestroyArray(a);
    return out;
  }
  std::string body_error(const char* name, int nlhs, const std::vector<Matrix>& in) {
    try {
      from_body(name, nlhs, in, 0);
    } catch (const host::Error& e) {
      return e.message;
    }
    return "";
  }
};

Matrix complex_row() {
  Matrix m = R({1e5, -2e5, 0.0});
  m.make_complex();
  m.im()[1] = -0.0;
  m.im()[2] = 3.5;
  return m;
}

TEST_F(CallByName, ValuesGiveWhatArraysGive) {
  struct Case {
    const char* name;
    int nlhs;
    std::vector<Matrix> in;
  };
  const std::vector<Case> cases = {
      {"cos", 1, {S(0.5)}},
      {"cos", 0, {C(0.5, -0.25)}},
      {"sqrt", 1, {R({-4, 9, -0.0})}},  // a real row with a complex result
      {"roots", 1, {R({1, -3, 2})}},
      {"roots", 1, {Matrix(0, 0)}},
      {"disk_linear_field", 2, {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)}},
      {"disk_linear_field", 2, {complex_row(), S(0.5e-3), C(20e-6, 0), S(1e-3)}},
      {"disk_linear_field", 1, {R({1e5, 2e5, 0}), S(0.5e-3), S(20e-6), S(1e-3)}},
      {"no_outputs", 0, {S(1), S(2)}},  // hands back nothing: an empty result
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(body_error(c.name, c.nlhs, c.in), "");
    const auto values = from_body(c.name, c.nlhs, c.in, 0);
    const auto arrays = with_arrays(c.name, c.nlhs, c.in);
    ASSERT_EQ(values.size(), arrays.size());
    for (std::size_t k = 0; k < values.size(); ++k)
      EXPECT_TRUE(identical(values[k], arrays[k])) << "result " << k + 1;
  }
}

TEST_F(CallByName, ErrorsAreTheCalleesOwn) {
  struct Case {
    const char* name;
    int nlhs;
    std::vector<Matrix> in;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no_such_function", 1, {S(1)}, "Undefined function 'no_such_function'."},
      {"disk_linear_field",
       2,
       {S(1), Matrix::text("abc")},
       "disk_linear_field: argument 2 (r) must be a numeric matrix, not text."},
      {"disk_linear_field", 2, {S(1), R({1, 2}), R({1, 2, 3}), S(1)}, ""},
      {"no_outputs", 1, {S(1)}, "Too many output arguments."},
      {"no_outputs", 0, {}, "variable a undefined, line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = body_error(c.name, c.nlhs, c.in);
    if (c.message.empty()) {
      // a size error of the body: the same message as the call from C++ gives
      EXPECT_EQ(message, error_of(c.name, c.nlhs, c.in));
      EXPECT_NE(message, "");
    } else {
      EXPECT_EQ(message, c.message);
    }
  }
  // A call that failed leaves the host as it was: the next one runs.
  EXPECT_TRUE(identical(from_body("cos", 1, {S(0)}, 0)[0], S(1)));
}

TEST_F(CallByName, CountedWithTheCallersLines) {
  host.set_counting(true);
  from_body("cos", 1, {S(0)}, 12);
  from_body("disk_linear_field", 2, {S(1), S(0), S(1), S(1)}, 30);
  from_body("cos", 1, {S(1)}, 14);
  // a call that fails in the callee is still counted, text arguments or not
  EXPECT_THROW(from_body("disk_linear_field", 1, {S(1), Matrix::text("r")}, 31), host::Error);
  EXPECT_THROW(from_body("disk_linear_field", 1, {S(1), R({1, 2}), R({1, 2, 3}), S(1)}, 32),
               host::Error);
  EXPECT_EQ(host.call_lines("cos"), std::vector<int>({12, 14}));
  EXPECT_EQ(host.call_lines("disk_linear_field"), std::vector<int>({30, 31, 32}));
}

// More arguments than a body passes: the callee still sees them all and answers as it does to
// any call.
TEST_F(CallByName, WideCallsReachTheCallee) {
  const std::vector<Matrix> in(17, S(1));
  for (const char* fn : {"disk_linear_field", "cos"}) {
    SCOPED_TRACE(fn);
    const std::string expected = error_of(fn, 1, in);
    EXPECT_NE(expected, "");
    if (std::string(fn) == "disk_linear_field") {
      EXPECT_EQ(expected, "Too many input arguments.");
    }
    std::string message;
    try {
      with_arrays(fn, 1, in);
    } catch (const host::Error& e) {
      message = e.message;
    }
    EXPECT_EQ(message, expected);
  }
}

// A caller that writes another name into the same buffer must reach the function it now names.
TEST_F(CallByName, AReusedNameBufferReachesTheFunctionItNowNames) {
  const Matrix x = S(1);
  char name[8];
  std::string text;
  for (const char* fn : {"sin", "sinh", "sin", "cos"}) {
    SCOPED_TRACE(fn);
    const Matrix expected = host.call(std::string_view(fn), 1, {x})[0];  // each name in its place
    std::strcpy(name, fn);
    EXPECT_TRUE(identical(from_body(name, 1, {x}, 0)[0], expected));
    text = fn;  // a short string keeps its characters in the same place
    EXPECT_TRUE(identical(host.call(text, 1, {x})[0], expected));
  }
}

}  // namespace
}  // namespace psens::test
