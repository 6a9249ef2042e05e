#include "batch_pretest.h"

#include "csv.h"

namespace kelvara::cli {

namespace {

bool IsPretestName(std::string_view field) {
    field = TrimBlanks(field);
    if (field.size() != kPretestColumn.size()) {
        return false;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char ch = field[i];
        const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        if (lower != kPretestColumn[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t PostTestColumnCount(bool ci) {
    return std::size(kPostTestColumns) + (ci ? 2 * kPostTestColumnsWithLimits : 0);
}

void AppendPostTestHeader(std::string& header, bool ci) {
    for (const std::string_view name : kPostTestColumns) {
        header += ',';
        header += name;
    }
    if (ci) {
        for (std::size_t k = 0; k < kPostTestColumnsWithLimits; ++k) {
            header += ',';
            header += kPostTestColumns[k];
            header += "_lower,";
            header += kPostTestColumns[k];
            header += "_upper";
        }
    }
}

std::array<double, 8> PostTestColumnValues(const PostTest& post) {
    static_assert(std::size(kPostTestColumns) + 2 * kPostTestColumnsWithLimits == 8);
    return {post.positive.probability,
            post.negative.probability,
            post.ppv,
            post.npv,
            post.positive.lower,
            post.positive.upper,
            post.negative.lower,
            post.negative.upper};
}

bool FindPretestHeader(std::vector<std::string>& fields, const HeaderTest& isHeader,
                       std::optional<std::size_t>& column) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (!IsPretestName(fields[k])) {
            continue;
        }
        std::vector<std::string> others = fields;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
        if ((others.size() == 4 || others.size() == 5) && isHeader(others)) {
            column = k;
            fields = std::move(others);
            return true;
        }
        return false;
    }
    return false;
}

bool TakePretestField(std::vector<std::string>& fields, std::size_t cellFields, std::size_t column,
                      std::string& text) {
    if (fields.size() != cellFields + 1) {
        return false;
    }
    text = std::move(fields[column]);
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(column));
    return true;
}

std::string PretestFieldCountError(std::size_t cellFields, std::size_t found) {
    std::string error = "expected " + std::to_string(cellFields + 1) + " fields (";
    error += cellFields == 5 ? "id,a,b,c,d" : "a,b,c,d";
    error += " and pretest), found " + std::to_string(found);
    return error;
}

PretestReading RowPretest(std::string_view text, double fallback) {
    if (TrimBlanks(text).empty()) {
        return {true, fallback, {}};
    }
    return ReadPretest(text, PretestScale::Probability);
}

}  // namespace kelvara::cli
