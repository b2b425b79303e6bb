// The language's values: compound values share storage until one copy changes, and the two kinds
// of built-in (over matrices, over values) are reached through every call path.
#include "host/core/value.hpp"

#include <gtest/gtest.h>

#include "host/core/host.hpp"

namespace psens {
namespace {

using host::CellArray;
using host::StructArray;
using host::Value;

TEST(Value, CompoundCopiesAreIndependentOnceChanged) {
  CellArray c(1, 2);
  c.items[0] = Value(Matrix::scalar(1.0));
  Value a(std::move(c));
  Value b = a;
  b.edit_cell().items[0] = Value(Matrix::scalar(2.0));
  EXPECT_EQ(a.cell().items[0].matrix().real(0), 1.0);
  EXPECT_EQ(b.edit_cell().items[0].matrix().real(0), 2.0);

  StructArray s;
  s.add_field("x");
  s.at(0, 0) = Value(Matrix::scalar(3.0));
  Value p(std::move(s));
  Value q = p;
  q.edit_structure().at(0, q.edit_structure().add_field("y")) = Value(Matrix::text("t"));
  EXPECT_EQ(p.structure().fields.size(), 1u);
  ASSERT_EQ(q.structure().fields.size(), 2u);
  EXPECT_EQ(q.structure().at(0, 0).matrix().real(0), 3.0);
  EXPECT_TRUE(q.structure().at(0, 1).is_char());
}

TEST(Value, StructFieldsKeepTheirOrderAndValuesAcrossElements) {
  StructArray s;
  for (const char* f : {"a", "b", "c"}) s.add_field(f);
  s.resize(1, 2);
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t f = 0; f < 3; ++f)
      s.at(k, f) = Value(Matrix::scalar(static_cast<double>(10 * k + f)));
  s.remove_field(1);
  ASSERT_EQ(s.fields, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(s.at(1, 0).matrix().real(0), 10.0);
  EXPECT_EQ(s.at(1, 1).matrix().real(0), 12.0);
  EXPECT_EQ(s.field("c"), 1);
  EXPECT_EQ(s.field("b"), -1);
}

// A value built-in that hands back how many elements its first argument has, as a logical when
// asked for a second output.
void count_of(host::Host&, int nlhs, Value out[], int nrhs, const Value* const in[]) {
  const double n = nrhs > 0 ? static_cast<double>(in[0]->numel()) : -1.0;
  out[0] = Value(Matrix::scalar(n));
  if (nlhs > 1) out[1] = Value::boolean(n > 0);
}

TEST(Value, BothKindsOfBuiltinAnswerEveryCallPath) {
  host::Host h(std::vector<std::string>{});
  h.add_builtin("count_of", count_of, host::Group::Builtins, "count_of(x)");
  CellArray c(2, 3);
  const Value cell(std::move(c));
  const Value* in[] = {&cell};
  Value out[2];
  h.call("count_of", 2, out, 1, in);
  EXPECT_EQ(out[0].matrix().real(0), 6.0);
  EXPECT_TRUE(out[1].is_logical());

  // The Matrix form (what a plug-in's call by name reaches) gets numbers back.
  const Matrix row = Matrix::row({1, 2, 3, 4});
  const Matrix* numbers[] = {&row};
  Matrix result;
  h.call("count_of", 1, &result, 1, numbers);
  EXPECT_EQ(result.real(0), 4.0);

  // A Matrix built-in refuses a cell by its own name; its numbers come back as a double.
  try {
    h.call("cos", 1, out, 1, in);
    ADD_FAILURE() << "cos took a cell";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.message, "cos: not defined for cell");
  }
  const Value zero(Matrix::scalar(0.0));
  const Value* zin[] = {&zero};
  h.call("cos", 1, out, 1, zin);
  EXPECT_TRUE(out[0].is_double());
  EXPECT_EQ(out[0].matrix().real(0), 1.0);
}

}  // namespace
}  // namespace psens
