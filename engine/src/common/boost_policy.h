// How the engine calls Boost.Math: errors returned as not-a-number, never
// thrown (the WebAssembly build has no exceptions), and the evaluation in
// double or promoted to long double inside.
#pragma once

#include <boost/math/policies/policy.hpp>

namespace kelvara::detail {

template <bool LongDouble>
using BoostPolicy = boost::math::policies::policy<
    boost::math::policies::promote_double<LongDouble>,
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>>;

}  // namespace kelvara::detail
