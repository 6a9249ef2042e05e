#include "batch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "csv.h"
#include "kelvara/contingency_table.h"
#include "kelvara/entries.h"
#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/statistics.h"

namespace kelvara::cli {

namespace {

constexpr std::string_view kCellNames[] = {"a", "b", "c", "d"};
// The columns before the statistics: the line, the id, the four cells, the
// five totals and the check's messages.
constexpr std::string_view kLeadingColumns = "line,id,a,b,c,d,row1,row2,col1,col2,total,messages";
// How many of them follow the id: a bad row leaves them empty.
constexpr std::size_t kLeadingAfterId =
    static_cast<std::size_t>(std::count(kLeadingColumns.begin(), kLeadingColumns.end(), ',')) - 1;
constexpr std::size_t kOutputBuffer = 1 << 16;
constexpr std::size_t kProgressEvery = 1 << 16;

// Shortest text that reads back as the same double; nothing when not finite.
void AppendShortest(std::string& out, double v) {
    if (!std::isfinite(v)) {
        return;
    }
    std::array<char, 32> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), result.ptr);
}

// The texts of the values already written in the current output row. A row
// repeats many values (the conditional probabilities are the classification
// rates again, and so are their intervals); the shortest form is the costly
// part of a row, so a repeat copies the text written before.
class RowTexts {
  public:
    void NextRow() {
        ++generation_;
        if (generation_ == 0) {  // wrapped: forget every slot
            slots_.fill({});
            generation_ = 1;
        }
    }

    void Append(std::string& out, double v) {
        if (!std::isfinite(v)) {
            return;
        }
        const auto bits = std::bit_cast<std::uint64_t>(v);
        Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
        if (slot.generation == generation_ && slot.bits == bits) {
            std::array<char, 32> copy;
            std::memcpy(copy.data(), out.data() + slot.offset, slot.length);
            out.append(copy.data(), slot.length);
            return;
        }
        const std::size_t offset = out.size();
        AppendShortest(out, v);
        slot = {bits, generation_, static_cast<std::uint32_t>(offset),
                static_cast<std::uint32_t>(out.size() - offset)};
    }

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

void AppendInteger(std::string& out, std::int64_t v) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), result.ptr);
}

// A piece of the input, safe to show in a message: at most 40 bytes, control
// characters as '?'.
std::string Excerpt(std::string_view text) {
    constexpr std::size_t kLimit = 40;
    std::string shown;
    for (const char ch : text.substr(0, kLimit)) {
        const auto byte = static_cast<unsigned char>(ch);
        shown += (byte < 0x20 || byte == 0x7F) ? '?' : ch;
    }
    if (text.size() > kLimit) {
        shown += "...";
    }
    return shown;
}

// Reads lines from a stream buffer through a fixed buffer, so that memory
// stays the same whatever the input's length.
class LineReader {
  public:
    explicit LineReader(std::istream& in) : source_(in.rdbuf()), data_(4 * kMaxBatchLine) {}

    // The next line without its LF or CR LF; false at the end of the input.
    // A line longer than kMaxBatchLine is skipped to its end and comes back
    // empty with `tooLong` set.
    bool Next(std::string_view& line, bool& tooLong) {
        tooLong = false;
        bool skipping = false;
        while (true) {
            const char* first = data_.data() + begin_;
            const void* found = std::memchr(first, '\n', end_ - begin_);
            if (found != nullptr) {
                const auto* newline = static_cast<const char*>(found);
                const std::size_t length = static_cast<std::size_t>(newline - first);
                begin_ += length + 1;
                if (skipping || length > kMaxBatchLine + 1) {
                    tooLong = true;
                    line = {};
                    return true;
                }
                line = std::string_view(first, length);
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                if (line.size() > kMaxBatchLine) {
                    tooLong = true;
                    line = {};
                }
                return true;
            }
            if (atEnd_) {
                if (begin_ == end_) {
                    if (skipping) {
                        tooLong = true;
                        line = {};
                        return true;
                    }
                    return false;
                }
                line = std::string_view(first, end_ - begin_);
                begin_ = end_;
                if (skipping || line.size() > kMaxBatchLine) {
                    tooLong = true;
                    line = {};
                }
                return true;
            }
            if (end_ - begin_ > kMaxBatchLine + 1) {
                skipping = true;  // drop what we have, keep looking for the line's end
                begin_ = end_ = 0;
            } else if (begin_ > 0) {
                std::memmove(data_.data(), first, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            }
            Fill();
        }
    }

  private:
    void Fill() {
        const std::streamsize wanted = static_cast<std::streamsize>(data_.size() - end_);
        const std::streamsize got =
            source_ == nullptr ? 0 : source_->sgetn(data_.data() + end_, wanted);
        if (got <= 0) {
            atEnd_ = true;
        } else {
            end_ += static_cast<std::size_t>(got);
        }
    }

    std::streambuf* source_;
    std::vector<char> data_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

class BatchWriter {
  public:
    BatchWriter(std::ostream& out, std::ostream& err, const BatchSettings& settings)
        : out_(out), err_(err), settings_(settings) {
        buffer_.reserve(kOutputBuffer + 8192);
        columnsAfterId_ =
            kLeadingAfterId + kStatisticCount + (settings.ci ? 2 * kIntervalCount : 0);
    }

    void Header() {
        buffer_ += BatchHeader(settings_.ci);
        buffer_ += '\n';
    }

    void Good(std::uint64_t lineNumber, std::string_view id,
              const std::array<std::string_view, 4>& cells) {
        const ContingencyTable table = BuildTable(cells[0], cells[1], cells[2], cells[3]);
        const TableCheck check = CheckTable(table);
        AppendInteger(buffer_, static_cast<std::int64_t>(lineNumber));
        buffer_ += ',';
        AppendCsvField(buffer_, id);
        for (const double cell : {table.a, table.b, table.c}) {
            buffer_ += ',';
            AppendShortest(buffer_, cell);
        }
        for (const std::int64_t whole : {table.CellD, table.Row1Sum, table.Row2Sum, table.Col1Sum,
                                         table.Col2Sum, table.GrandSum}) {
            buffer_ += ',';
            AppendInteger(buffer_, whole);
        }
        buffer_ += ',';
        messages_.clear();
        for (std::size_t i = 0; i < check.messages.size(); ++i) {
            if (i > 0) {
                messages_ += "; ";
            }
            messages_ += check.messages[i];
        }
        AppendCsvField(buffer_, messages_);
        if (check.stop) {
            // No report for an empty table: every statistic is left empty.
            buffer_.append(kStatisticCount + (settings_.ci ? 2 * kIntervalCount : 0), ',');
        } else {
            const Statistics s = ComputeStatistics(table);
            texts_.NextRow();
            for (const EntrySpec& entry : kEntries) {
                if (entry.value != nullptr) {
                    buffer_ += ',';
                    texts_.Append(buffer_, EntryValue(entry, s));
                }
            }
            if (settings_.ci) {
                for (const IntervalRow& row : ComputeIntervals(table, s)) {
                    buffer_ += ',';
                    texts_.Append(buffer_, row.lower);
                    buffer_ += ',';
                    texts_.Append(buffer_, row.upper);
                }
            }
        }
        buffer_ += ",\n";  // the error column stays empty
        Counted();
    }

    void Bad(std::uint64_t lineNumber, std::string_view id, const std::string& error) {
        AppendInteger(buffer_, static_cast<std::int64_t>(lineNumber));
        buffer_ += ',';
        AppendCsvField(buffer_, id);
        buffer_.append(columnsAfterId_, ',');
        buffer_ += ',';
        AppendCsvField(buffer_, error);
        buffer_ += '\n';
        ++bad_;
        if (settings_.progress) {
            err_ << "\r\x1b[K";  // clear the progress line first
        }
        err_ << "kelvara-report: line " << lineNumber << ": " << error << '\n';
        Counted();
    }

    void Finish() {
        Flush();
        out_.flush();
        if (settings_.progress) {
            err_ << "\r\x1b[Kkelvara-report: " << rows_ << " rows, " << bad_ << " bad\n";
            err_.flush();
        }
    }

    std::uint64_t bad() const { return bad_; }

  private:
    void Counted() {
        ++rows_;
        if (buffer_.size() >= kOutputBuffer) {
            Flush();
        }
        if (settings_.progress && rows_ % kProgressEvery == 0) {
            err_ << "\rkelvara-report: " << rows_ << " rows" << std::flush;
        }
    }

    void Flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

    std::ostream& out_;
    std::ostream& err_;
    const BatchSettings& settings_;
    std::string buffer_;
    std::string messages_;
    RowTexts texts_;
    std::size_t columnsAfterId_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t bad_ = 0;
};

std::string FieldCountError(std::size_t expected, std::size_t found) {
    std::string error = "expected ";
    if (expected == 4) {
        error += "4 fields (a,b,c,d)";
    } else if (expected == 5) {
        error += "5 fields (id,a,b,c,d)";
    } else {
        error += "4 fields (a,b,c,d) or 5 (id,a,b,c,d)";
    }
    error += ", found ";
    error += std::to_string(found);
    return error;
}

}  // namespace

std::string BatchHeader(bool ci) {
    std::string header(kLeadingColumns);
    for (const EntrySpec& entry : kEntries) {
        if (entry.value != nullptr) {
            header += ',';
            header += entry.name;
        }
    }
    if (ci) {
        // The names of the interval rows, which do not depend on the table.
        for (const IntervalRow& row : ComputeIntervals(ContingencyTable{}, Statistics{})) {
            header += ',';
            header += row.name;
            header += "_lower,";
            header += row.name;
            header += "_upper";
        }
    }
    header += ",error";
    return header;
}

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err,
             const BatchSettings& settings) {
    LineReader reader(in);
    BatchWriter writer(out, err, settings);
    writer.Header();

    std::vector<std::string> fields;
    std::size_t expected = 0;  // 4 or 5 fields, fixed by the first row that has either
    bool firstRecord = true;
    std::uint64_t lineNumber = 0;
    std::string_view line;
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        ++lineNumber;
        if (tooLong) {
            firstRecord = false;
            writer.Bad(lineNumber, {},
                       "line longer than " + std::to_string(kMaxBatchLine) + " bytes");
            continue;
        }
        if (firstRecord && line.starts_with("\xEF\xBB\xBF")) {
            line.remove_prefix(3);  // a UTF-8 byte order mark
        }
        if (TrimBlanks(line).empty()) {
            continue;  // blank lines are no rows
        }
        const std::string_view syntax = SplitCsvLine(line, fields);
        const bool wasFirst = firstRecord;
        firstRecord = false;
        if (!syntax.empty()) {
            writer.Bad(lineNumber, {}, std::string(syntax));
            continue;
        }
        if (wasFirst && (fields.size() == 4 || fields.size() == 5)) {
            // A header line: each of the four cell fields is a name, that is
            // neither empty nor a number.
            bool names = true;
            for (std::size_t k = fields.size() - 4; k < fields.size(); ++k) {
                const std::string_view cell = TrimBlanks(fields[k]);
                names = names && !cell.empty() && !IsDecimalNumber(cell);
            }
            if (names) {
                expected = fields.size();
                continue;
            }
        }
        if (expected == 0 && (fields.size() == 4 || fields.size() == 5)) {
            expected = fields.size();
        }
        if (fields.size() != expected) {
            writer.Bad(lineNumber, {}, FieldCountError(expected, fields.size()));
            continue;
        }
        const std::size_t offset = expected - 4;
        const std::string_view id = offset == 1 ? std::string_view(fields[0]) : std::string_view();
        std::array<std::string_view, 4> cells;
        std::string error;
        for (std::size_t k = 0; k < 4; ++k) {
            cells[k] = TrimBlanks(fields[offset + k]);
            if (!cells[k].empty() && !IsDecimalNumber(cells[k])) {
                error = "cell ";
                error += kCellNames[k];
                error += " is not a number: \"" + Excerpt(cells[k]) + "\"";
                break;
            }
        }
        if (!error.empty()) {
            writer.Bad(lineNumber, id, error);
            continue;
        }
        writer.Good(lineNumber, id, cells);
    }
    writer.Finish();
    return writer.bad() > 0 ? 3 : 0;
}

}  // namespace kelvara::cli
