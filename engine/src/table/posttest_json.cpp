/*
 * Writes a post-test result as one JSON object: the pretest probability, the positive and negative
 * results as nested objects, then ppv and npv. Any non-finite number is written as null.
 */
#include "kelvara/report_json.h"

namespace kelvara {

namespace {

void AppendResultJson(std::string& out, const PostTestResult& result) {
    out += "{\"probability\":";
    AppendJsonNumber(out, result.probability);
    out += ",\"lower\":";
    AppendJsonNumber(out, result.lower);
    out += ",\"upper\":";
    AppendJsonNumber(out, result.upper);
    out += ",\"defined\":";
    out += result.defined ? "true" : "false";
    // The reason member is written only for an undefined result, so readers must treat it as
    // optional.
    if (!result.defined) {
        out += ",\"reason\":";
        AppendJsonString(out, result.reason);
    }
    out += '}';
}

}  // namespace

void AppendPostTestJson(std::string& out, const PostTest& post) {
    out += "{\"pretest\":";
    AppendJsonNumber(out, post.pretest);
    out += ",\"positive\":";
    AppendResultJson(out, post.positive);
    out += ",\"negative\":";
    AppendResultJson(out, post.negative);
    out += ",\"ppv\":";
    AppendJsonNumber(out, post.ppv);
    out += ",\"npv\":";
    AppendJsonNumber(out, post.npv);
    out += '}';
}

}  // namespace kelvara
