// The matrix operations the bodies are written in, under their runtime names, and the C++
// operators that forward to them so that a body reads like its formula:
//
//   a + b, a - b, -a      element-wise, a 1-by-1 side expands to the other's size
//   a * b                 matrix product (mtimes); a 1-by-1 factor scales the other
//   a / b                 right division (mrdivide); a 1-by-1 divisor divides every element
//   mpower(a, b)          matrix power; times, rdivide, power: the element-wise forms
//
// Real operands use the real forms of the operations; an operand with an imaginary part makes the
// complex form run and the result complex.
#pragma once

#include <cstddef>

#include "runtime/matrix.hpp"
#include "runtime/var.hpp"

namespace psens {

// ---- sizes --------------------------------------------------------------------------------------

// Folds one operand's size into (m, n), starting from 1 by 1: a 1-by-1 side takes the other's
// size, equal sizes stay, an empty operand gives empty; anything else does not agree.
void mcmCalcResultSize(std::size_t& m, std::size_t& n, const Matrix& operand);
// Variable becomes a defined m-by-n matrix of zeros.
void mccAllocateMatrix(Var& v, std::size_t m, std::size_t n, bool complex = false);
// 0 when empty, else the larger of rows and columns.
std::size_t mccGetLength(const Matrix& a);

// ---- element-wise -------------------------------------------------------------------------------

Matrix plus(const Matrix& a, const Matrix& b);
Matrix minus(const Matrix& a, const Matrix& b);
Matrix times(const Matrix& a, const Matrix& b);
Matrix rdivide(const Matrix& a, const Matrix& b);
Matrix ldivide(const Matrix& a, const Matrix& b);
Matrix power(const Matrix& a, const Matrix& b);
Matrix uminus(const Matrix& a);

// Comparisons give 1 or 0 per element; a NaN operand compares false (and unequal). Ordering
// compares real parts; equality compares real and imaginary parts.
Matrix eq(const Matrix& a, const Matrix& b);
Matrix ne(const Matrix& a, const Matrix& b);
Matrix lt(const Matrix& a, const Matrix& b);
Matrix le(const Matrix& a, const Matrix& b);
Matrix gt(const Matrix& a, const Matrix& b);
Matrix ge(const Matrix& a, const Matrix& b);

// True when the value is non-empty and no element is zero.
bool mccIfCondition(const Matrix& a);

Matrix mccCos(const Matrix& a);
Matrix mccSin(const Matrix& a);

// ---- matrix forms -------------------------------------------------------------------------------

Matrix mccRealMatrixMultiply(const Matrix& a, const Matrix& b);  // both real
Matrix mccMultiply(const Matrix& a, const Matrix& b);            // complex result
Matrix mtimes(const Matrix& a, const Matrix& b);                 // picks one of the two

// A / B. A 1-by-1 B divides every element; otherwise X solves X * B = A (LU for a square B,
// least squares otherwise), and A and B must have the same number of columns.
Matrix mccRealRightDivide(const Matrix& a, const Matrix& b);
Matrix mccRightDivide(const Matrix& a, const Matrix& b);
Matrix mrdivide(const Matrix& a, const Matrix& b);
Matrix mldivide(const Matrix& a, const Matrix& b);  // A \ B = X with A * X = B

// A ^ B with B 1 by 1: the scalar power for a 1-by-1 A, a repeated product for a square A.
Matrix mccPower(const Matrix& a, const Matrix& b);
inline Matrix mpower(const Matrix& a, const Matrix& b) { return mccPower(a, b); }

// [parts[0], parts[1], ...]: side by side; every part but a 0-by-0 one has the same number of
// rows. Complex when any part is; a real part then gets zero imaginary parts.
Matrix horzcat(const Matrix* parts, std::size_t count);
// a(:, first : first + count - 1), columns from 1; a 1-by-1 block keeps a's kind.
Matrix columns(const Matrix& a, std::size_t first, std::size_t count);

Matrix transpose(const Matrix& a);   // .'
Matrix ctranspose(const Matrix& a);  // '

// Row times column, as real and imaginary part.
void mccInnerProduct(const Matrix& row, const Matrix& col, double& re, double& im);

// ---- scalars ------------------------------------------------------------------------------------

double mcmRealPowerInt(double x, int n);  // repeated product; n < 0 gives 1 / x^-n
cplx mcmPower(cplx a, cplx b);            // integer real b by repeated product, else exp(b log a)
cplx mcmDivide(cplx a, cplx b);
double mcmDivideRealpart(cplx a, cplx b);
double mcmDivideImagPart(cplx a, cplx b);
double mcmHypot(double x, double y);
double mcmPi();
double mccRint(double x);

// 1-by-1 values.
inline Matrix mccTempMatrix(double re) { return Matrix::scalar(re); }
inline Matrix mccTempMatrix(double re, double im) { return Matrix::scalar(cplx(re, im)); }
Matrix mccTempVectorElement(const Matrix& a, double k);

// ---- elements, addressed from 1 in column-major order -------------------------------------------

double mccGetRealVectorElement(const Matrix& a, double k);
double mccGetImagVectorElement(const Matrix& a, double k);
cplx mccGetVectorElement(const Matrix& a, double k);  // both parts of element k

// M(k) = v. Past the end M grows: an empty value becomes a row, a row or a column keeps its kind,
// new elements are 0. A complex v makes M complex. The variable becomes defined.
void mccSetRealVectorElement(Var& m, double k, double v);
void mccSetVectorElement(Var& m, double k, cplx v);
void set_element(Matrix& m, double k, cplx v, bool complex_value);

// ---- operators ----------------------------------------------------------------------------------

inline Matrix operator+(const Matrix& a, const Matrix& b) { return plus(a, b); }
inline Matrix operator-(const Matrix& a, const Matrix& b) { return minus(a, b); }
inline Matrix operator*(const Matrix& a, const Matrix& b) { return mtimes(a, b); }
inline Matrix operator/(const Matrix& a, const Matrix& b) { return mrdivide(a, b); }
inline Matrix operator-(const Matrix& a) { return uminus(a); }

inline Matrix operator+(const Matrix& a, double b) { return plus(a, Matrix::scalar(b)); }
inline Matrix operator+(double a, const Matrix& b) { return plus(Matrix::scalar(a), b); }
inline Matrix operator-(const Matrix& a, double b) { return minus(a, Matrix::scalar(b)); }
inline Matrix operator-(double a, const Matrix& b) { return minus(Matrix::scalar(a), b); }
inline Matrix operator*(const Matrix& a, double b) { return times(a, Matrix::scalar(b)); }
inline Matrix operator*(double a, const Matrix& b) { return times(Matrix::scalar(a), b); }
inline Matrix operator/(const Matrix& a, double b) { return rdivide(a, Matrix::scalar(b)); }
inline Matrix operator/(double a, const Matrix& b) { return mrdivide(Matrix::scalar(a), b); }

inline Matrix operator+(const Matrix& a, cplx b) { return plus(a, Matrix::scalar(b)); }
inline Matrix operator+(cplx a, const Matrix& b) { return plus(Matrix::scalar(a), b); }
inline Matrix operator-(const Matrix& a, cplx b) { return minus(a, Matrix::scalar(b)); }
inline Matrix operator-(cplx a, const Matrix& b) { return minus(Matrix::scalar(a), b); }
inline Matrix operator*(const Matrix& a, cplx b) { return times(a, Matrix::scalar(b)); }
inline Matrix operator*(cplx a, const Matrix& b) { return times(Matrix::scalar(a), b); }
inline Matrix operator/(const Matrix& a, cplx b) { return rdivide(a, Matrix::scalar(b)); }

inline Matrix mpower(const Matrix& a, double b) { return mccPower(a, Matrix::scalar(b)); }

}  // namespace psens
