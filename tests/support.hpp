// Shared test fixtures: a host that finds the build tree's plug-ins, and small value builders.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/core/host.hpp"
#include "runtime/matrix.hpp"

namespace psens::test {

inline Matrix S(double v) { return Matrix::scalar(v); }
inline Matrix C(double re, double im = 0.0) { return Matrix::scalar(cplx(re, im)); }
inline Matrix R(std::initializer_list<double> v) { return Matrix::row(std::vector<double>(v)); }

// A host whose plug-in directory is the build tree's.
class HostTest : public ::testing::Test {
 protected:
  host::Host host{{PSENS_PLUGIN_DIR}};

  std::vector<Matrix> call(const std::string& name, int nlhs, const std::vector<Matrix>& in) {
    return host.call(name, nlhs, in);
  }
  // The message of the error the call raises, or "" when it succeeds.
  std::string error_of(const std::string& name, int nlhs, const std::vector<Matrix>& in) {
    try {
      host.call(name, nlhs, in);
    } catch (const host::Error& e) {
      return e.message;
    }
    return "";
  }
};

// |a - b| <= tol * |b| (relative), or <= tol when b is 0.
inline ::testing::AssertionResult near_rel(double a, double b, double tol) {
  const double scale = b == 0.0 ? 1.0 : std::fabs(b);
  if (std::fabs(a - b) <= tol * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " is not within " << tol << " (relative) of " << b;
}

}  // namespace psens::test
