// The shortest texts of the doubles in a --batch output row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvara::cli {

// Appends the shortest text that reads back as the same double; nothing when
// the value is not finite.
void AppendShortest(std::string& out, double v);

// The texts of the values already written in the current output row. A row
// repeats many values (the conditional probabilities are the classification
// rates again, and so are their intervals); the shortest form is the costly
// part of a row, so a repeat copies the text written before.
class RowTexts {
  public:
    void NextRow();
    // AppendShortest, or a copy of the same value's text earlier in the row.
    // The row must stay in `out` from its first value to its last.
    void Append(std::string& out, double v);

  private:
    static constexpr int kSlotBits = 7;
    struct Slot {
        std::uint64_t bits = 0;
        std::uint32_t generation = 0;
        std::uint32_t offset = 0;  // in the output buffer, which the row does not leave
        std::uint32_t length = 0;
    };
    std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
    std::uint32_t generation_ = 1;
};

}  // namespace kelvara::cli
