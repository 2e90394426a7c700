// Statistics checks of the random operations: what a correct library's draw
// meets with near certainty. A case collects, per image, what the operation
// added to each element less the value the noise is expected to average
// (NoiseSample), and checks the sample's mean and root mean square against
// bounds that a correct library misses with probability below
// kNoiseCheckRisk per bound. Every bound also allows the storage step q of
// the element type: a stored result may differ from the exact noisy value by
// at most q, which moves the sample mean and the root mean square by at most q
// (triangle inequality on the vector of differences).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/dtype.hpp"

namespace vexotest {

// Chance that one bound fails a correct library. A case checks at most a few
// bounds on at most two images, so it fails a correct library with
// probability far below 1e-9.
inline constexpr double kNoiseCheckRisk = 1e-11;

// The Gaussian mean bound in standard errors: 2 * Phi(-7) < 2.6e-12.
inline constexpr double kNormalMeanSigmas = 7.0;

inline double noise_risk_log() { return std::log(1.0 / kNoiseCheckRisk); }

// How far a stored result may lie from the exact value on the unit scale, for
// unit values in [0, 1]: one 8-bit step, one half-precision step at 1 (either
// rounding direction), and a few single-precision rounding steps.
inline double storage_step(DType dt) {
    switch (dt) {
        case DType::U8:
        case DType::I8: return 1.0 / 255.0;
        case DType::F16: return 1.0 / 1024.0;
        default: return 1e-6;
    }
}

struct NoiseBounds {
    double mean;   // |sample mean| at most this
    double rmsLo;  // root mean square at least this
    double rmsHi;  // and at most this
};

// Deviations of the added noise from its expected mean, one image at a time.
struct NoiseSample {
    std::size_t n = 0;
    double sum = 0.0;
    double sumSq = 0.0;
    void add(double deviation) {
        ++n;
        sum += deviation;
        sumSq += deviation * deviation;
    }
    double mean() const { return n == 0 ? 0.0 : sum / static_cast<double>(n); }
    double rms() const { return n == 0 ? 0.0 : std::sqrt(sumSq / static_cast<double>(n)); }
};

// n independent draws of N(0, sigma^2), each stored within q. The sample mean
// is N(0, sigma^2 / n): beyond 7 standard errors with probability below
// 2.6e-12. The sum of squares over sigma^2 is chi-square with n degrees of
// freedom (the mean is known, not estimated); Laurent and Massart (2000) bound
// its tails: P(X >= n + 2 sqrt(n x) + 2x) <= e^-x and
// P(X <= n - 2 sqrt(n x)) <= e^-x, here with e^-x = kNoiseCheckRisk.
inline NoiseBounds gaussian_noise_bounds(double sigma, std::size_t count, double q) {
    const double n = static_cast<double>(count), x = noise_risk_log();
    const double lo = std::max(0.0, 1.0 - 2.0 * std::sqrt(x / n));
    const double hi = 1.0 + 2.0 * std::sqrt(x / n) + 2.0 * x / n;
    return {kNormalMeanSigmas * sigma / std::sqrt(n) + q, sigma * std::sqrt(lo) - q, sigma * std::sqrt(hi) + q};
}

// n independent draws (P - lambda) * scale with P Poisson of mean lambda, each
// stored within q.
// - Mean: the sum of the P is Poisson of mean mu = n lambda, whose tails obey
//   P(X >= mu + t) <= exp(-t^2 / (2 (mu + t / 3))) and
//   P(X <= mu - t) <= exp(-t^2 / (2 mu)); t is solved for e^-x each.
// - Lower root mean square: Y = (P - lambda)^2 is non-negative with mean lambda
//   and E[Y^2] = 3 lambda^2 + lambda, so P(sum Y <= n lambda - t) <=
//   exp(-t^2 / (2 n E[Y^2])) (Maurer 2003, non-negative summands).
// - Upper root mean square: every |P - lambda| stays within T, the per-draw
//   Chernoff bound above taken for a risk kNoiseCheckRisk / n; then Y lies in
//   [0, T^2] and Bernstein's inequality gives P(sum Y >= n lambda + t) <=
//   exp(-t^2 / (2 (n E[Y^2] + T^2 t / 3))).
inline NoiseBounds poisson_noise_bounds(double lambda, double scale, std::size_t count, double q) {
    const double n = static_cast<double>(count), x = noise_risk_log();
    const double mu = n * lambda;
    const double tMean = x / 3.0 + std::sqrt(x * x / 9.0 + 2.0 * mu * x);
    const double ey2 = 3.0 * lambda * lambda + lambda;
    const double tLo = std::sqrt(2.0 * n * ey2 * x);
    const double xT = x + std::log(2.0 * n);
    const double trunc = xT / 3.0 + std::sqrt(xT * xT / 9.0 + 2.0 * lambda * xT);
    const double b = x * trunc * trunc / 3.0;
    const double tHi = b + std::sqrt(b * b + 2.0 * n * ey2 * x);
    return {tMean * scale / n + q, scale * std::sqrt(std::max(0.0, mu - tLo) / n) - q,
            scale * std::sqrt((mu + tHi) / n) + q};
}

// The sample against its bounds; the message names the image.
inline testing::AssertionResult noise_within(const NoiseSample& s, const NoiseBounds& b, const char* what,
                                             std::size_t image) {
    const double m = s.mean(), r = s.rms();
    if (s.n > 0 && std::fabs(m) <= b.mean && r >= b.rmsLo && r <= b.rmsHi) return testing::AssertionSuccess();
    return testing::AssertionFailure() << what << " of image " << image << " over " << s.n
                                       << " values: mean deviation " << m << " (bound " << b.mean
                                       << "), root mean square " << r << " (bounds " << b.rmsLo << " to " << b.rmsHi
                                       << ")";
}

// Settings of the noisy Gaussian calls, image (or sample) i taking entry
// i % 2: the second image's mean and deviation differ from the first's, so a
// library that gives every image the first image's settings fails.
inline constexpr float kNoisyMean[2] = {0.1f, 0.2f};
inline constexpr float kNoisyStdDev[2] = {0.03f, 0.05f};
// Every input element of the noisy Gaussian calls holds 0.35 on the unit
// scale: input plus mean then lies at least 8 deviations inside [0, 1], so a
// clamp to the unit range alters a draw with probability below 1.3e-15 per
// element and leaves the statistics honest.
inline constexpr double kNoisyInput = 0.35;

// Each image's added noise (less its mean) against its deviation.
inline void expect_noisy_gaussian(const std::vector<NoiseSample>& added, DType dt) {
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_TRUE(noise_within(added[i], gaussian_noise_bounds(kNoisyStdDev[i % 2], added[i].n, storage_step(dt)),
                                 "added noise", i));
}

// The seeds of the noisy calls.
inline constexpr Vexo32u kNoiseSeed = 42;
inline constexpr Vexo32u kOtherNoiseSeed = 1337;

// Three runs of a random operation, each with buffers and a handle of its own
// (run(seed, out) returns the call's status and fills `out`): kNoiseSeed
// twice, which must agree over the compared block (same(a, b)), and
// kOtherNoiseSeed once, which must differ from them. `first` receives the
// first run's output. A failed status is fatal.
template <class T, class Run, class Same>
void check_seeded_runs(Run run, Same same, std::vector<T>& first) {
    std::vector<T> again, other;
    ASSERT_EQ(run(kNoiseSeed, first), VEXO_SUCCESS);
    ASSERT_EQ(run(kNoiseSeed, again), VEXO_SUCCESS);
    ASSERT_EQ(run(kOtherNoiseSeed, other), VEXO_SUCCESS);
    EXPECT_TRUE(same(again, first)) << "same seed produced different output";
    EXPECT_FALSE(same(other, first)) << "different seeds produced bit-identical output";
}

}  // namespace vexotest
