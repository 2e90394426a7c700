// The bounds of the random operations' statistics checks: each holds the
// exact tail of its distribution below the stated risk, a simulated correct
// draw passes them, and no noise at all fails them at the smallest sample
// sizes the suites check.
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "framework/dtype.hpp"
#include "framework/noise_statistics.hpp"

namespace {

using namespace vexotest;

// Regularised lower incomplete gamma P(a, x): the series below a + 1, the
// continued fraction (modified Lentz) above.
double gamma_p(double a, double x) {
    if (x <= 0.0) return 0.0;
    const double logPrefix = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1.0) {
        double term = 1.0 / a, sum = term;
        for (int k = 1; k < 1000000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++k) {
            term *= x / (a + k);
            sum += term;
        }
        return sum * std::exp(logPrefix);
    }
    const double tiny = 1e-300;
    double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int k = 1; k < 1000000; ++k) {
        const double an = -k * (k - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < 1e-16) break;
    }
    return 1.0 - std::exp(logPrefix) * h;
}

double gamma_q(double a, double x) { return 1.0 - gamma_p(a, x); }

TEST(NoiseBounds, GammaFunctionMatchesKnownValues) {
    // Chi-square with 2 degrees of freedom: P(X <= 2x) = 1 - e^-x.
    EXPECT_NEAR(gamma_p(1.0, 3.0), 1.0 - std::exp(-3.0), 1e-14);
    // Poisson of mean 2: P(X <= 1) = 3 e^-2 = Q(2, 2).
    EXPECT_NEAR(gamma_q(2.0, 2.0), 3.0 * std::exp(-2.0), 1e-14);
    EXPECT_NEAR(gamma_p(50.0, 80.0) + gamma_q(50.0, 80.0), 1.0, 1e-14);
}

TEST(NoiseBounds, GaussianMeanBoundIsBeyondTheNormalTail) {
    EXPECT_LT(std::erfc(kNormalMeanSigmas / std::sqrt(2.0)), kNoiseCheckRisk);
}

// The sum of squares of n standard normals is chi-square with n degrees of
// freedom: P(X <= x) = P(n / 2, x / 2).
TEST(NoiseBounds, GaussianRmsBoundsHoldTheChiSquareTails) {
    for (std::size_t n : {132u, 432u, 1296u, 5184u, 11880u}) {
        const NoiseBounds b = gaussian_noise_bounds(1.0, n, 0.0);
        const double lo = static_cast<double>(n) * b.rmsLo * b.rmsLo;
        const double hi = static_cast<double>(n) * b.rmsHi * b.rmsHi;
        EXPECT_LT(gamma_p(n / 2.0, lo / 2.0), kNoiseCheckRisk) << n;
        EXPECT_LT(gamma_q(n / 2.0, hi / 2.0), kNoiseCheckRisk) << n;
    }
}

// The sum of n Poisson draws of mean lambda is Poisson of mean n lambda:
// P(X >= k) = P(k, mu) and P(X <= k) = Q(k + 1, mu).
TEST(NoiseBounds, PoissonMeanBoundHoldsThePoissonTails) {
    for (double lambda : {12.75, 102.0})
        for (std::size_t n : {432u, 1296u, 5184u}) {
            const double mu = lambda * static_cast<double>(n);
            const double t = poisson_noise_bounds(lambda, 1.0, n, 0.0).mean * static_cast<double>(n);
            EXPECT_LT(gamma_p(std::ceil(mu + t), mu), kNoiseCheckRisk) << lambda << " " << n;
            EXPECT_LT(gamma_q(std::floor(mu - t) + 1.0, mu), kNoiseCheckRisk) << lambda << " " << n;
        }
}

// Simulated correct draws pass (the root-mean-square bounds of the Poisson
// draw have no closed-form tail to hold them against).
TEST(NoiseBounds, SimulatedCorrectDrawsPass) {
    std::mt19937_64 gen(20261219);
    for (int trial = 0; trial < 100; ++trial) {
        for (std::size_t n : {132u, 432u, 5184u}) {
            std::normal_distribution<double> normal(0.0, 0.03);
            NoiseSample g;
            for (std::size_t k = 0; k < n; ++k) g.add(normal(gen));
            EXPECT_TRUE(noise_within(g, gaussian_noise_bounds(0.03, n, 0.0), "normal", 0));
            for (double lambda : {12.75, 102.0}) {
                std::poisson_distribution<int> poisson(lambda);
                NoiseSample p;
                for (std::size_t k = 0; k < n; ++k) p.add(poisson(gen) - lambda);
                EXPECT_TRUE(noise_within(p, poisson_noise_bounds(lambda, 1.0, n, 0.0), "poisson", 0));
            }
        }
    }
}

// The smallest per-image samples of the suites, with the 8-bit storage step:
// an operation that adds nothing fails, one that adds noise of exactly the
// expected size passes.
TEST(NoiseBounds, NoNoiseFailsAtTheSmallestSamples) {
    const double q = storage_step(DType::U8);
    struct Law {
        NoiseBounds bounds;
        double rms;
    };
    const std::vector<Law> laws = {
        {gaussian_noise_bounds(0.03, 132, q), 0.03},
        {poisson_noise_bounds(102.0, 0.5 / 255.0, 432, q), std::sqrt(102.0) * 0.5 / 255.0},
        {poisson_noise_bounds(12.75, 4.0 / 255.0, 432, q), std::sqrt(12.75) * 4.0 / 255.0},
    };
    for (const Law& law : laws) {
        NoiseSample none, expected;
        for (int k = 0; k < 432; ++k) {
            none.add(0.0);
            expected.add(k % 2 == 0 ? law.rms : -law.rms);
        }
        EXPECT_FALSE(noise_within(none, law.bounds, "none", 0));
        EXPECT_TRUE(noise_within(expected, law.bounds, "expected", 0));
    }
}

}  // namespace
