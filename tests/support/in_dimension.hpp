#pragma once

#include <cstddef>
#include <type_traits>

namespace rectmesh::test {

/// Calls check with dimension, 2 or 3, as a std::integral_constant: a table whose rows are
/// rectangles and boxes (told apart by their number of axes) runs each row's check<D>.
///
///     inDimension(row.cells.size(), [&](auto d) { check<decltype(d)::value>(row); });
template <typename Check>
void inDimension(std::size_t dimension, const Check& check) {
  if (dimension == 2) {
    check(std::integral_constant<std::size_t, 2>{});
  } else {
    check(std::integral_constant<std::size_t, 3>{});
  }
}

}  // namespace rectmesh::test
