#pragma once

#include <cstdint>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::test {

/// The row rule, counting its own releases in a counter the test owns, so that who owns the rule
/// and how often it is released can be seen.
class TrackedRule final : public Numerator {
 public:
  TrackedRule(std::int32_t rowLength, int& releaseCount)
      : rule(rowLength), releases(releaseCount) {}
  TrackedRule(const TrackedRule&) = delete;
  TrackedRule(TrackedRule&&) = delete;
  TrackedRule& operator=(const TrackedRule&) = delete;
  TrackedRule& operator=(TrackedRule&&) = delete;
  ~TrackedRule() override { ++releases; }

  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rule.numberNodes(elementNumber, out);
  }

 private:
  ConcreteNumerator rule;
  int& releases;
};

}  // namespace rectmesh::test
