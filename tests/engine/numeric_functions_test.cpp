// The engine's own elementary functions and distributions against values to
// 30 digits computed with mpmath at 50 digits: each function within a few
// units in the last place, the normal point of a level the double nearest
// the true quantile, and the exact (Clopper-Pearson) and Jeffreys limits to
// about 1e-15 from small counts to counts near 2^53. The limits' reference
// values are the roots, at 50 digits, of the beta distribution function
// (its continued fraction times the power term from log-gamma), and for the
// exact limit with fewer than 5,000 successes also of the binomial sum,
// the two agreeing to 25 digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "kelvara/interval_methods.h"
#include "portable_math.h"

namespace kelvara {
namespace {

// The double nearest a decimal (strtod rounds correctly).
double Nearest(const char* text) {
    return std::strtod(text, nullptr);
}

// The distance from `got` to the decimal `want`, in units in the last place
// of the double nearest `want`.
double UlpsFrom(double got, const char* want) {
    const double reference = Nearest(want);
    const double ulp =
        std::nextafter(std::fabs(reference), std::numeric_limits<double>::infinity()) -
        std::fabs(reference);
    return std::fabs(got - reference) / ulp;
}

TEST(NormalPoint, IsTheDoubleNearestTheQuantile) {
    struct Case {
        double level;
        const char* quantile;  // the (1 + level) / 2 normal quantile of this double level
    };
    const Case cases[] = {
        {0.5, "0.674489750196081743202227014541"},
        {0.6827, "1.00002171332299910997703612836"},
        {0.8, "1.28155156554460059348744828852"},
        {0.9, "1.6448536269514728225107322341"},
        {0.95, "1.95996398454005385560443064983"},
        {0.975, "2.24140272760494503198342790729"},
        {0.99, "2.5758293035489004538574826715"},
        {0.995, "2.80703376834380383111479506593"},
        {0.999, "3.29052673149189454333887777449"},
        {0.9999, "3.89059188641312068944536803124"},
        {0.999999, "4.89163847569293177182529733487"},
        {0.9999999999990905, "7.14355203435218933310617882593"},
        {0.1, "0.125661346855074041222623376341"},
        {1e-08, "0.0000000125331413731550031024211130657"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalPointForLevel(c.level), Nearest(c.quantile)) << c.level;
        EXPECT_EQ(ZForLevel(c.level), Nearest(c.quantile)) << c.level;
    }
    EXPECT_EQ(kZ95, Nearest("1.95996398454005385560443064983"));
}

TEST(ElementaryFunctions, AreWithinAFewUnitsInTheLastPlace) {
    struct Case {
        const char* name;
        double (*function)(double);
        double x;
        const char* value;
    };
    const Case cases[] = {
        {"Exp", &Exp, -700.5, "5.9801961186397912064121073305e-305"},
        {"Exp", &Exp, -20.25, "0.00000000160522805518561160865393430911"},
        {"Exp", &Exp, -1e-10, "0.999999999900000000004999996357"},
        {"Exp", &Exp, 0.40271632474823393, "1.49588248662881920912177964183"},
        {"Exp", &Exp, 1, "2.71828182845904523536028747135"},
        {"Exp", &Exp, 88.7, "3.32598698025057903859532452336e+38"},
        {"Exp", &Exp, 709.7, "1.65498402768026440308025028347e+308"},
        {"Log", &Log, 1e-300, "-690.77552789821370518033834457"},
        {"Log", &Log, 0.1, "-2.30258509299404562850684022343"},
        {"Log", &Log, 1.6092796782488428, "0.475786674066591768539104195103"},
        {"Log", &Log, 2, "0.693147180559945309417232121458"},
        {"Log", &Log, 3, "1.09861228866810969139524523692"},
        {"Log", &Log, 1e+300, "690.775527898213705257902196661"},
        {"Log", &Log, 5e-324, "-744.440071921381262314107298446"},
        {"Log1p", &Log1p, -0.9999, "-9.21034037197629287019600864033"},
        {"Log1p", &Log1p, -0.29, "-0.342490308946775918560029161007"},
        {"Log1p", &Log1p, -1e-12, "-1.00000000000049997988664796257e-12"},
        {"Log1p", &Log1p, 1e-20, "9.9999999999999994514827145421e-21"},
        {"Log1p", &Log1p, 0.3, "0.26236426446749104349531887438"},
        {"Log1p", &Log1p, 5, "1.79175946922805500081247735838"},
        {"Log1p", &Log1p, 10000000000.0, "23.0258509300404568401749145468"},
        {"Expm1", &Expm1, -30, "-0.999999999999906423770311598254"},
        {"Expm1", &Expm1, -0.5, "-0.393469340287366576396200465009"},
        {"Expm1", &Expm1, -1e-09, "-9.99999999500000062448258062123e-10"},
        {"Expm1", &Expm1, 0.3570825351143867, "0.429153820360320380903784033607"},
        {"Expm1", &Expm1, 2, "6.38905609893065022723042746058"},
        {"Expm1", &Expm1, 700, "1.01423205473500450945532959523e+304"},
        {"Erfc", &Erfc, -2, "1.99532226501895273416206925637"},
        {"Erfc", &Erfc, 0, "1.0"},
        {"Erfc", &Erfc, 0.3, "0.671373240540872583810382014682"},
        {"Erfc", &Erfc, 1.2158957781772335, "0.0855167637983390603061875610826"},
        {"Erfc", &Erfc, 2, "0.00467773498104726583793074363275"},
        {"Erfc", &Erfc, 3.689130650499628, "0.00000018162985946670484055124396415"},
        {"Erfc", &Erfc, 10, "2.08848758376254475700078629496e-45"},
        {"Erfc", &Erfc, 26, "5.66319240885614284647572789693e-296"},
        {"LogGamma", &LogGamma, 1e-05, "11.5129196928958256256173078503"},
        {"LogGamma", &LogGamma, 0.5, "0.572364942924700087071713675677"},
        {"LogGamma", &LogGamma, 1.5, "-0.120782237635245222345518445782"},
        {"LogGamma", &LogGamma, 2.5, "0.284682870472919159632494669683"},
        {"LogGamma", &LogGamma, 9.75, "12.2422049400507625591665932898"},
        {"LogGamma", &LogGamma, 10, "12.8018274800814696112077178746"},
        {"LogGamma", &LogGamma, 123.456, "469.605547129929483500193998352"},
        {"LogGamma", &LogGamma, 1000000000000000.0, "33538776394910668.9098202075696"},
        {"Log1pMinusX", &Log1pMinusX, -0.9995, "-6.6014024595421924405281872857"},
        {"Log1pMinusX", &Log1pMinusX, -0.3957342665256619, "-0.108006955190619814365979590595"},
        {"Log1pMinusX", &Log1pMinusX, -1e-05, "-5.00003333358333615138871967037e-11"},
        {"Log1pMinusX", &Log1pMinusX, 1e-08, "-4.9999999666666671258922708757e-17"},
        {"Log1pMinusX", &Log1pMinusX, 0.25, "-0.0268564486857902442337049096902"},
        {"Log1pMinusX", &Log1pMinusX, 0.4999, "-0.0945015607808232809521574833769"},
        {"Log1pMinusX", &Log1pMinusX, 3, "-1.61370563888010938116553575708"},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const double got = c.function(c.x);
        if (name == "LogGamma") {
            // A sum of terms up to about 13 in size near its zeros at 1 and
            // 2: within a few units of 1e-16 of the larger of 1 and the value.
            const double want = Nearest(c.value);
            EXPECT_NEAR(got, want, 4e-15 * std::max(1.0, std::fabs(want)))
                << "LogGamma(" << c.x << ")";
            continue;
        }
        // Erfc's continued fraction and Log1pMinusX's series end in a
        // few roundings each.
        const double bound = (name == "Erfc" || name == "Log1pMinusX") ? 4 : 1;
        EXPECT_LE(UlpsFrom(got, c.value), bound) << c.name << "(" << c.x << ")";
    }
}

// The angles of the pictures' ellipses and a few awkward ones (the doubles
// nearest pi, 3 pi / 2 and 2 pi, where the sine is the double's distance
// from the multiple of pi), against 30-digit values.
TEST(ElementaryFunctions, CosineAndSine) {
    struct Case {
        double t;
        const char* cos;
        const char* sin;
    };
    const Case cases[] = {
        {0.001, "0.999999500000041666665256961124", "0.000999999833333341687483139557353"},
        {0.5, "0.877582561890372716116281582604", "0.479425538604203000273287935216"},
        {0.7853981633974483, "0.707106781186547546049745767992", "0.707106781186547502751942956218"},
        {1.2566370614359172, "0.309016994374947470690626156747", "0.951056516295153556978972411643"},
        {2.0, "-0.416146836547142386997568229501", "0.909297426825681695396019865912"},
        {3.141592653589793, "-1.0", "1.22464679914735317722606593227e-16"},
        {4.71238898038469, "-1.83697019872102976583909889841e-16", "-1.0"},
        {5.654866776461628, "0.809016994374947294533014412103", "-0.587785252292473307505519025716"},
        {6.283185307179586, "1.0", "-2.44929359829470635445213186455e-16"},
        {-1.9, "-0.323289566863503338230502050651", "-0.946300087687414517203591271871"},
        {100.25, "0.960788331276061203442344561362", "-0.277282856454851303353672057019"},
        {6.1850105367549055, "0.995184726672196895258940999057", "-0.0980171403295605104724612937484"},
    };
    for (const Case& c : cases) {
        const CosSin got = CosSinOf(c.t);
        EXPECT_LE(UlpsFrom(got.cos, c.cos), 2) << "cos(" << c.t << ")";
        EXPECT_LE(UlpsFrom(got.sin, c.sin), 2) << "sin(" << c.t << ")";
    }
    // Over a whole turn, beside the C library's (each within about an
    // ulp of the truth), and cos^2 + sin^2 = 1.
    for (int i = 0; i <= 4096; ++i) {
        const double t = 2 * 3.141592653589793 * i / 4096 - 0.1;
        const CosSin got = CosSinOf(t);
        EXPECT_NEAR(got.cos, std::cos(t), 4e-16) << t;
        EXPECT_NEAR(got.sin, std::sin(t), 4e-16) << t;
        EXPECT_NEAR(got.cos * got.cos + got.sin * got.sin, 1, 1e-15) << t;
    }
}

TEST(ElementaryFunctions, RegularizedGammaQ) {
    struct Case {
        double a;
        double x;
        const char* q;
    };
    const Case cases[] = {
        {0.5, 2, "0.0455002638963584144005652743331"},
        {1.5, 0.3, "0.896432373341911425495991098034"},
        {3, 10, "0.00276939571551157594367108244919"},
        {10, 5, "0.968171942693795188262813425819"},
        {50, 80, "0.000130783976591410336559377031787"},
        {100, 60, "0.999998518472367353953211081915"},
    };
    for (const Case& c : cases) {
        const double want = Nearest(c.q);
        EXPECT_NEAR(GammaQ(c.a, c.x), want, 1e-14 * want) << c.a << " " << c.x;
        EXPECT_NEAR(GammaP(c.a, c.x), 1 - want, 1e-14) << c.a << " " << c.x;
    }
}

TEST(ExactAndJeffreysLimits, HoldFifteenDigitsAtAnyCount) {
    struct Case {
        ProportionMethod method;
        double x;
        double n;
        double level;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {ProportionMethod::Exact, 1.0, 29.0, 0.999, "0.0000172455423864172657504682956775",
         "0.296061802447723699699337845957"},
        {ProportionMethod::Exact, 4450.0, 9000000000.0, 0.95,
         "0.000000480022648994656730208136154823", "0.000000509189457940554907489857366122"},
        {ProportionMethod::Exact, 4949.0, 9000000000.0, 0.99,
         "0.000000529963480861061587127018949222", "0.000000570344832249503614693642330652"},
        {ProportionMethod::Exact, 3243.0, 100000001.0, 0.9, "0.0000314990332401330707985520468964",
         "0.000033382479230836833842884016793"},
        {ProportionMethod::Exact, 3000000000000000.0, 9000000000000000.0, 0.95,
         "0.333333323594193991636242439647", "0.333333343072472782226939129827"},
        {ProportionMethod::Exact, 1.0, 9000000000000000.0, 0.95,
         "2.81308977603221090465755767259e-18", "6.19071487882099570505703557962e-16"},
        {ProportionMethod::Exact, 123456789.0, 987654321.0, 0.999,
         "0.124965373655693481543036592198", "0.125034629800882090975042524282"},
        {ProportionMethod::Exact, 500000000.0, 1000000000.0, 0.5,
         "0.499989334880658591303849055843", "0.500010665119341408696150944157"},
        {ProportionMethod::Jeffreys, 1.0, 29.0, 0.999, "0.000265702659427939498663815669015",
         "0.265405066425981931486079671144"},
        {ProportionMethod::Jeffreys, 4450.0, 9000000000.0, 0.95,
         "0.000000480077388416096310652477036125", "0.000000509133086296382706574886050013"},
        {ProportionMethod::Jeffreys, 3000000000000000.0, 9000000000000000.0, 0.99,
         "0.33333332053393472622303774263", "0.333333346132732153650952406042"},
        {ProportionMethod::Jeffreys, 2.0, 9000000000000000.0, 0.8,
         "8.9461554831240164753642803515e-17", "5.13130938876728775953426717007e-16"},
        {ProportionMethod::Jeffreys, 123456789.0, 987654321.0, 0.5,
         "0.124992901169557040696187281249", "0.12500709703575452497422715597"},
        {ProportionMethod::Jeffreys, 99999963.0, 100000000.0, 0.9,
         "0.999999518916674155366664655686", "0.999999719729626669562254449976"},
    };
    for (const Case& c : cases) {
        const Limits limits = ProportionLimits(c.method, c.x, c.n, c.level);
        const std::string what =
            std::to_string(c.x) + "/" + std::to_string(c.n) + " at " + std::to_string(c.level);
        const double lower = Nearest(c.lower);
        const double upper = Nearest(c.upper);
        EXPECT_NEAR(limits.lower, lower, 4e-15 * lower) << what;
        // The upper limit is 1 minus the lower limit of n - x: exact to a unit
        // in the last place of 1 as well.
        EXPECT_NEAR(limits.upper, upper, 4e-15 * upper + 2.3e-16) << what;
    }
}

}  // namespace
}  // namespace kelvara
