// The shading decision between a subject and an object building.
#include "insolar/reports/shading_rule.h"

namespace insolar::reports {

// The advanced flag overrides limit_range. Both false gives kShadowOnly; only limit_range gives
// kRangeThenShadow.
ShadingRule ShadingRuleOf(bool advanced, bool limit_range) {
    if (advanced) return ShadingRule::kRangeOnly;
    return limit_range ? ShadingRule::kRangeThenShadow : ShadingRule::kShadowOnly;
}

// Tests run only when the rule needs them. With kRangeThenShadow, the shadow test runs only after
// the range test passes. Any other rule value gives false.
bool SubjectShadesObject(ShadingRule rule, const std::function<bool()>& range_test,
                         const std::function<bool()>& shadow_test) {
    switch (rule) {
    case ShadingRule::kRangeOnly: return range_test();
    case ShadingRule::kRangeThenShadow: return range_test() && shadow_test();
    case ShadingRule::kShadowOnly: return shadow_test();
    }
    return false;
}

}  // namespace insolar::reports
