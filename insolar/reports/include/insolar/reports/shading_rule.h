#pragma once
// The rule that decides whether a subject building can shade an object building during the
// analysis period. Two tests are available: the range test (the region the subject's shadows
// sweep over the period overlaps the object's plan) and the shadow test (at some time step the
// subject's shadow overlaps the object's plan). The configuration picks which of them decide.

#include <functional>

namespace insolar::reports {

/// Which tests decide.
enum class ShadingRule {
    kRangeOnly,         // advanced shading analysis: the range test alone
    kRangeThenShadow,   // object range limited: the range test, then the shadow test
    kShadowOnly,        // the shadow test alone
};

/// The rule of the configuration: `advanced` (advanced shading analysis) wins over
/// `limit_range` (limit the object range in shading analysis).
ShadingRule ShadingRuleOf(bool advanced, bool limit_range);

/// True when the subject shades the object under `rule`. Each test runs at most once and only
/// when the rule needs its answer: under kRangeThenShadow the shadow test is skipped when the
/// range test fails.
bool SubjectShadesObject(ShadingRule rule, const std::function<bool()>& range_test,
                         const std::function<bool()>& shadow_test);

}  // namespace insolar::reports
