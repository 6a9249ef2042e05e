// Sorting a test's values: a least-significant-digit radix sort of the bits
// of the doubles, in six passes of 11 bits, each pass skipped where every
// value has the same digit. The keys move between the values' own storage
// and one scratch buffer, copied bytewise.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kelvara/roc.h"

namespace kelvara {

namespace {

constexpr int kDigitBits = 11;
constexpr int kPasses = 6;  // 6 * 11 >= 64
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::uint64_t kSign = std::uint64_t{1} << 63;

// The bits of a double as an unsigned key that sorts as the double does.
std::uint64_t KeyOf(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

double ValueOf(std::uint64_t key) {
    return std::bit_cast<double>((key & kSign) != 0 ? key & ~kSign : ~key);
}

std::size_t Digit(std::uint64_t key, int pass) {
    return static_cast<std::size_t>((key >> (pass * kDigitBits)) & (kBuckets - 1));
}

std::uint64_t Load(const unsigned char* buffer, std::size_t i) {
    std::uint64_t key = 0;
    std::memcpy(&key, buffer + i * sizeof key, sizeof key);
    return key;
}

void Store(unsigned char* buffer, std::size_t i, std::uint64_t key) {
    std::memcpy(buffer + i * sizeof key, &key, sizeof key);
}

using Histograms = std::array<std::array<std::uint32_t, kBuckets>, kPasses>;

}  // namespace

void RocSortValues(std::span<double> values, std::vector<std::uint64_t>& scratch) {
    const std::size_t n = values.size();
    if (n < 2) {
        return;
    }
    static_assert(sizeof(double) == sizeof(std::uint64_t));
    auto* own = reinterpret_cast<unsigned char*>(values.data());
    std::vector<Histograms> histograms(1);
    Histograms& counts = histograms[0];
    for (auto& c : counts) {
        c.fill(0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = KeyOf(values[i]);
        Store(own, i, key);
        for (int pass = 0; pass < kPasses; ++pass) {
            ++counts[pass][Digit(key, pass)];
        }
    }
    scratch.resize(n);
    unsigned char* from = own;
    auto* to = reinterpret_cast<unsigned char*>(scratch.data());
    for (int pass = 0; pass < kPasses; ++pass) {
        std::array<std::uint32_t, kBuckets>& c = counts[pass];
        if (c[Digit(Load(from, 0), pass)] == n) {
            continue;  // every key has this digit
        }
        std::uint32_t sum = 0;
        for (std::uint32_t& bucket : c) {
            const std::uint32_t here = bucket;
            bucket = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t key = Load(from, i);
            Store(to, c[Digit(key, pass)]++, key);
        }
        std::swap(from, to);
    }
    if (from != own) {
        std::memcpy(own, from, n * sizeof(std::uint64_t));
    }
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = ValueOf(Load(own, i));
    }
}

}  // namespace kelvara
