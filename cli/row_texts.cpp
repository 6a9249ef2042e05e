/*
 * Appends doubles' shortest texts and remembers where each value's text sits in a 128-slot table
 * tagged by row generation, so a repeat in the same row copies bytes already written; NextRow must
 * be called between rows.
 */
#include "row_texts.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "kelvara/csv.h"

namespace kelvara::cli {

void AppendShortest(std::string& out, double v) {
    AppendCsvNumber(out, v);
}

void RowTexts::NextRow() {
    ++generation_;
    // Restarting at 1 keeps generation 0, which every empty slot holds, from ever matching.
    if (generation_ == 0) {  // wrapped: forget every slot
        slots_.fill({});
        generation_ = 1;
    }
}

void RowTexts::Append(std::string& out, double v) {
    if (!std::isfinite(v)) {
        return;
    }
    const auto bits = std::bit_cast<std::uint64_t>(v);
    Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    if (slot.generation == generation_ && slot.bits == bits) {
        std::array<char, 32> copy;
        // Copied through a buffer because appending may reallocate `out` under the source pointer.
        std::memcpy(copy.data(), out.data() + slot.offset, slot.length);
        out.append(copy.data(), slot.length);
        return;
    }
    const std::size_t offset = out.size();
    AppendShortest(out, v);
    slot = {bits, generation_, static_cast<std::uint32_t>(offset),
            static_cast<std::uint32_t>(out.size() - offset)};
}

}  // namespace kelvara::cli
