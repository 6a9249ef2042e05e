// The placement values of several tests on the same patients and DeLong's
// covariance of their areas from them. Each test's patients are sorted once
// by value (a radix sort of the values' bits that carries each patient's
// number); one pass over the sorted values then gives every patient's
// placement value, and each covariance is a sum over the patients.
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "kelvara/roc.h"
#include "kelvara/roc_compare.h"

namespace kelvara {

namespace {

// A patient's value as a key whose unsigned order is the values' order (the
// sign bit set for positive numbers, every bit turned round for negative
// ones), with the patient's number.
struct SortEntry {
    std::uint64_t key;
    std::uint32_t patient;
};

std::uint64_t OrderKey(double value, RocDirection direction) {
    if (direction == RocDirection::Lower) value = -value;
    if (value == 0) value = 0;  // -0 and +0 are the same result
    const auto bits = std::bit_cast<std::uint64_t>(value);
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

// Least significant digit first, 11 bits a pass; a pass whose digit is the
// same for every key is skipped (the exponent's bits mostly are).
void RadixSort(std::vector<SortEntry>& entries, std::vector<SortEntry>& scratch) {
    constexpr int kBits = 11;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    std::vector<std::array<std::size_t, kBuckets>> counts(kPasses);
    for (auto& c : counts) c.fill(0);
    for (const SortEntry& e : entries) {
        for (int pass = 0; pass < kPasses; ++pass) {
            ++counts[pass][(e.key >> (pass * kBits)) & (kBuckets - 1)];
        }
    }
    scratch.resize(entries.size());
    for (int pass = 0; pass < kPasses; ++pass) {
        auto& c = counts[pass];
        const int shift = pass * kBits;
        if (c[(entries.front().key >> shift) & (kBuckets - 1)] == entries.size()) continue;
        std::size_t start = 0;
        for (std::size_t& bucket : c) {
            const std::size_t n = bucket;
            bucket = start;
            start += n;
        }
        for (const SortEntry& e : entries) scratch[c[(e.key >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(scratch);
    }
}

// Where each patient's placement value goes: its number among the patients
// of its own group.
struct Groups {
    std::vector<std::uint32_t> position;
    std::int64_t diseased = 0;
    std::int64_t nonDiseased = 0;
};

Groups NumberWithinGroups(std::span<const std::uint8_t> diseased) {
    Groups groups;
    groups.position.resize(diseased.size());
    for (std::size_t i = 0; i < diseased.size(); ++i) {
        groups.position[i] = static_cast<std::uint32_t>(diseased[i] != 0 ? groups.diseased++
                                                                          : groups.nonDiseased++);
    }
    return groups;
}

// One test's placement values, written in the patients' order within each
// group; returns the area, twice the Mann-Whitney count over 2 n1 n0 (exact
// in integers).
double Placements(const RocComparedTest& test, std::span<const std::uint8_t> diseased,
                  const Groups& groups, std::vector<SortEntry>& entries,
                  std::vector<SortEntry>& scratch, double* placeDiseased,
                  double* placeNonDiseased) {
    const std::size_t n = diseased.size();
    entries.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = {OrderKey(test.values[i], test.direction), static_cast<std::uint32_t>(i)};
    }
    RadixSort(entries, scratch);
    const double n1 = static_cast<double>(groups.diseased);
    const double n0 = static_cast<double>(groups.nonDiseased);
    std::int64_t belowDiseased = 0;
    std::int64_t belowNonDiseased = 0;
    std::int64_t twiceCount = 0;  // 2 * (pairs ranked right) + (pairs tied)
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start;
        std::int64_t tiedDiseased = 0;
        while (end < n && entries[end].key == entries[start].key) {
            tiedDiseased += diseased[entries[end].patient] != 0 ? 1 : 0;
            ++end;
        }
        const std::int64_t tiedNonDiseased = static_cast<std::int64_t>(end - start) - tiedDiseased;
        const std::int64_t aboveDiseased = groups.diseased - belowDiseased - tiedDiseased;
        // The share of the other group below (above), ties counting one half.
        const double placeD = static_cast<double>(2 * belowNonDiseased + tiedNonDiseased) / (2 * n0);
        const double placeN = static_cast<double>(2 * aboveDiseased + tiedDiseased) / (2 * n1);
        for (std::size_t i = start; i < end; ++i) {
            const std::uint32_t patient = entries[i].patient;
            if (diseased[patient] != 0) {
                placeDiseased[groups.position[patient]] = placeD;
            } else {
                placeNonDiseased[groups.position[patient]] = placeN;
            }
        }
        twiceCount += tiedDiseased * (2 * belowNonDiseased + tiedNonDiseased);
        belowDiseased += tiedDiseased;
        belowNonDiseased += tiedNonDiseased;
        start = end;
    }
    return static_cast<double>(twiceCount) / (2 * n1 * n0);
}

// sum (x_i * y_i) of centred values.
double Dot(const double* x, const double* y, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += x[i] * y[i];
    return sum;
}

}  // namespace

RocAreaCovariance RocAreasCovariance(std::span<const RocComparedTest> tests,
                                     std::span<const std::uint8_t> diseased) {
    RocAreaCovariance result;
    const Groups groups = NumberWithinGroups(diseased);
    result.diseased = groups.diseased;
    result.nonDiseased = groups.nonDiseased;
    if (groups.diseased == 0 || groups.nonDiseased == 0) return result;

    const std::size_t k = tests.size();
    const auto n1 = static_cast<std::size_t>(groups.diseased);
    const auto n0 = static_cast<std::size_t>(groups.nonDiseased);
    std::vector<double> placeD(k * n1);
    std::vector<double> placeN(k * n0);
    std::vector<SortEntry> entries;
    std::vector<SortEntry> scratch;
    result.auc.resize(k);
    for (std::size_t t = 0; t < k; ++t) {
        result.auc[t] = Placements(tests[t], diseased, groups, entries, scratch, &placeD[t * n1],
                                   &placeN[t * n0]);
    }
    if (n1 < 2 || n0 < 2) return result;

    // Centred on the area, the mean of either group's placement values.
    for (std::size_t t = 0; t < k; ++t) {
        for (std::size_t i = 0; i < n1; ++i) placeD[t * n1 + i] -= result.auc[t];
        for (std::size_t i = 0; i < n0; ++i) placeN[t * n0 + i] -= result.auc[t];
    }
    result.covariance.resize(k * k);
    const double scaleD = 1 / (static_cast<double>(n1 - 1) * static_cast<double>(n1));
    const double scaleN = 1 / (static_cast<double>(n0 - 1) * static_cast<double>(n0));
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = i; j < k; ++j) {
            const double c = Dot(&placeD[i * n1], &placeD[j * n1], n1) * scaleD +
                             Dot(&placeN[i * n0], &placeN[j * n0], n0) * scaleN;
            result.covariance[i * k + j] = c;
            result.covariance[j * k + i] = c;
        }
    }
    return result;
}

}  // namespace kelvara
