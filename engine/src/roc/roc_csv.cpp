// Reading the patients' CSV of an ROC analysis, a line at a time.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "kelvara/csv.h"
#include "kelvara/number_format.h"
#include "kelvara/roc.h"

namespace kelvara {

namespace {

// Matches "id" in any mix of case, and nothing longer.
bool IsIdName(std::string_view name) {
    return name.size() == 2 && (name[0] == 'i' || name[0] == 'I') &&
           (name[1] == 'd' || name[1] == 'D');
}

// Callers trim the cell first, so only an empty cell or exactly "NA" counts as missing.
bool IsMissing(std::string_view cell) {
    return cell.empty() || cell == "NA";
}

// Keeps at most 40 bytes and replaces control bytes below 0x20 with '?'. Quote marks inside the
// text are not escaped.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kMost = 40;
    std::string out = "\"";
    for (const char ch : text.substr(0, kMost)) {
        out += static_cast<unsigned char>(ch) < 0x20 ? '?' : ch;
    }
    return out + "\"";
}

}  // namespace

std::string RocReadErrorText(const RocReadError& error) {
    return "line " + std::to_string(error.line) + ": " + error.message;
}

RocCsvReader::RocCsvReader(RocReadOptions options) : options_(std::move(options)) {}

// Every error is counted, but only the first kMaxRocReadErrors are kept, each with the current
// line number.
void RocCsvReader::AddError(std::string column, std::string message) {
    ++errorCount_;
    if (errors_.size() < kMaxRocReadErrors) {
        errors_.push_back({line_, std::move(column), std::move(message)});
    }
}

void RocCsvReader::AddLine(std::string_view line, bool tooLong) {
    // The line is counted before any check, so blank and rejected lines still advance the line
    // numbers.
    ++line_;
    if (tooLong) {
        AddError("", "line longer than " + std::to_string(kMaxCsvLine) + " bytes");
        // After this, fieldCount_ stays 0 if no header was read, so every later row is skipped.
        header_ = true;  // a header of that length is no header either
        return;
    }
    // The byte order mark is stripped only before the header.
    if (!header_ && line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);  // a UTF-8 byte order mark
    }
    if (TrimBlanks(line).empty()) {
        return;
    }
    views_.clear();
    // When the line has no quote marks, it is split on commas. With npos, comma − at is huge and
    // substr stops at the line's end. For example, "a,,b," gives "a", "", "b" and "".
    if (line.find('"') == std::string_view::npos) {
        // No quoted field: the fields are the line's own pieces.
        for (std::size_t at = 0;;) {
            const std::size_t comma = line.find(',', at);
            views_.push_back(line.substr(at, comma - at));
            if (comma == std::string_view::npos) {
                break;
            }
            at = comma + 1;
        }
    } else if (const std::string_view syntax = SplitCsvLine(line, fields_); !syntax.empty()) {
        AddError("", std::string(syntax));
        header_ = true;
        return;
    } else {
        views_.assign(fields_.begin(), fields_.end());
    }
    // The first non-blank line is the header. Rows are read only when the header succeeded, which
    // is when fieldCount_ is nonzero.
    if (!header_) {
        header_ = true;
        ReadHeader();
    } else if (fieldCount_ != 0) {
        ReadRow();
    }
}

// Each early return leaves fieldCount_ at 0, so a bad header gives exactly one error and no row
// errors.
void RocCsvReader::ReadHeader() {
    std::vector<std::string> names;
    for (const std::string_view field : views_) {
        names.emplace_back(TrimBlanks(field));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Looks for the name among the earlier columns, so the second occurrence is the one
        // reported.
        const bool twice = std::find(names.begin(), names.begin() + static_cast<long>(i),
                                     names[i]) != names.begin() + static_cast<long>(i);
        if (twice) {
            AddError(names[i], "the column " + Quoted(names[i]) + " is named twice");
            return;
        }
    }
    // Returns names.size() when the name is not found.
    const auto find = [&](std::string_view name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin());
    };
    std::size_t reference = names.size();
    if (!options_.reference.empty()) {
        reference = find(options_.reference);
        if (reference == names.size()) {
            AddError(options_.reference,
                     "no column is named " + Quoted(options_.reference) + " (--reference)");
            return;
        }
    } else {
        // Without --reference, the reference is the first column not named id. For example,
        // "ID,label,t1" gives column 1.
        for (std::size_t i = 0; i < names.size() && reference == names.size(); ++i) {
            reference = IsIdName(names[i]) ? names.size() : i;
        }
        if (reference == names.size()) {
            AddError("", "no column can be the reference");
            return;
        }
    }
    // The group column, when there is one (names.size() when not).
    std::size_t group = names.size();
    if (!options_.group.empty()) {
        group = find(options_.group);
        if (group == names.size() || group == reference) {
            AddError(options_.group, group == reference
                                         ? "the column " + Quoted(options_.group) +
                                               " is the reference, not a group"
                                         : "no column is named " + Quoted(options_.group) +
                                               " (--group)");
            return;
        }
    }
    std::vector<std::size_t> tests;
    // A test named twice is kept only once.
    for (const std::string& name : options_.tests) {
        const std::size_t field = find(name);
        if (field == names.size()) {
            AddError(name, "no column is named " + Quoted(name) + " (--test)");
            return;
        }
        if (field == reference || field == group) {
            AddError(name, "the column " + Quoted(name) + " is the " +
                               (field == reference ? "reference" : "group") + ", not a test");
            return;
        }
        if (std::find(tests.begin(), tests.end(), field) == tests.end()) {
            tests.push_back(field);
        }
    }
    // Without --test, every column except the reference, the group and any id column is a test.
    if (options_.tests.empty()) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i != reference && i != group && !IsIdName(names[i])) {
                tests.push_back(i);
            }
        }
    }
    if (tests.empty()) {
        AddError("", "the file has no test column");
        return;
    }
    // Sorting puts the tests in file order, whatever order --test gave them in.
    std::sort(tests.begin(), tests.end());
    fieldCount_ = names.size();
    referenceField_ = reference;
    groupField_ = group;
    testFields_ = std::move(tests);
    data_.reference = names[reference];
    // With --positive, the negative label is cleared and then learned from the first other label
    // found in the rows.
    if (!options_.positive.empty()) {
        data_.positive = options_.positive;
        data_.negative.clear();
    }
    for (const std::size_t field : testFields_) {
        data_.tests.push_back({names[field], {}});
    }
    // This assumes each field takes at least two bytes, a character and a comma. For example,
    // 1,000,000 bytes and 5 fields reserve 100,000 rows.
    if (const std::uint64_t rows = expectedBytes_ / (2 * fieldCount_); rows > 0) {
        data_.diseased.reserve(static_cast<std::size_t>(rows));
        for (RocColumn& column : data_.tests) {
            column.values.reserve(static_cast<std::size_t>(rows));
        }
    }
}

void RocCsvReader::ReadRow() {
    if (views_.size() != fieldCount_) {
        AddError("", "expected " + std::to_string(fieldCount_) + " fields, found " +
                         std::to_string(views_.size()));
        return;
    }
    const std::string_view label = TrimBlanks(views_[referenceField_]);
    std::uint8_t diseased = 0;
    if (IsMissing(label)) {
        AddError(data_.reference, "the reference value is missing");
        return;
    }
    // Without --positive, only "1" (disorder) and "0" are accepted.
    if (options_.positive.empty()) {
        if (label != "1" && label != "0") {
            AddError(data_.reference,
                     "the reference must be 1 or 0 (or give --positive): " + Quoted(label));
            return;
        }
        diseased = label == "1" ? 1 : 0;
    } else if (label == options_.positive) {
        diseased = 1;
    } else if (data_.negative.empty() || label == data_.negative) {
        data_.negative = std::string(label);
    } else {
        AddError(data_.reference, "a third label in the reference column: " + Quoted(label) +
                                      " (besides " + Quoted(options_.positive) + " and " +
                                      Quoted(data_.negative) + ")");
        return;
    }
    // Once any error has occurred, nothing more is stored, but rows are still checked so that
    // later errors are reported. A row cut short below can leave the columns uneven, but Finish
    // then returns nothing.
    const bool keep = errorCount_ == 0;
    for (std::size_t k = 0; k < testFields_.size(); ++k) {
        const std::string_view cell = TrimBlanks(views_[testFields_[k]]);
        double value = std::numeric_limits<double>::quiet_NaN();
        if (!IsMissing(cell)) {
            // Text that is not a decimal stays NaN, so both it and an infinite value fail the
            // check below.
            value = IsDecimalNumber(cell) ? TextToNumber(cell) : value;
            if (!std::isfinite(value)) {
                AddError(data_.tests[k].name, CsvCellError(data_.tests[k].name, cell));
                return;
            }
        }
        if (keep) {
            data_.tests[k].values.push_back(value);
        }
    }
    // The group is read after the tests; if it fails, the diseased flag is not stored.
    if (groupField_ < fieldCount_ && !ReadGroup(keep)) {
        return;
    }
    if (keep) {
        data_.diseased.push_back(diseased);
    }
}

// A group's number is its label's position in order of first appearance. A missing label gets
// kRocNoGroup.
bool RocCsvReader::ReadGroup(bool keep) {
    const std::string_view label = TrimBlanks(views_[groupField_]);
    std::uint32_t group = kRocNoGroup;
    if (!IsMissing(label)) {
        const auto known = std::find(data_.groups.begin(), data_.groups.end(), label);
        // Once the limit is reached, only a new label is rejected; labels already seen are still
        // accepted.
        if (known == data_.groups.end() && data_.groups.size() == kMaxRocGroups) {
            AddError(options_.group, "more than " + std::to_string(kMaxRocGroups) +
                                         " groups: " + Quoted(label));
            return false;
        }
        group = static_cast<std::uint32_t>(known - data_.groups.begin());
        if (known == data_.groups.end()) {
            data_.groups.emplace_back(label);
        }
    }
    if (keep) {
        data_.group.push_back(group);
    }
    return true;
}

// A file with no header and no other error gets its error on the line after the last. The data is
// moved out, so this is called once, at the end.
std::optional<RocData> RocCsvReader::Finish() {
    if (!header_ && errorCount_ == 0) {
        ++line_;
        AddError("", "the file has no header line");
    }
    if (errorCount_ != 0) {
        return std::nullopt;
    }
    return std::move(data_);
}

// Splits the text on '\n' and drops a trailing '\r'. A line over kMaxCsvLine is passed cut to
// kMaxCsvLine + 1 bytes with tooLong set. A final '\n' adds no empty line, because the loop stops
// when the text is empty.
RocCsv ReadRocCsv(std::string_view text, const RocReadOptions& options) {
    RocCsvReader reader(options);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        reader.AddLine(line.substr(0, std::min(line.size(), kMaxCsvLine + 1)),
                       line.size() > kMaxCsvLine);
    }
    RocCsv csv;
    csv.data = reader.Finish();
    csv.errors = reader.Errors();
    csv.errorCount = reader.ErrorCount();
    return csv;
}

}  // namespace kelvara
