// What the answers to the page's requests share (kelvara/request.h): reading
// a request's members and writing an answer's parts. Each analysis reads its
// own request in its folder (table/table_request.cpp, paired/...,
// plan/..., pool/...); request.cpp hands each request to its analysis.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelvara/interval_methods.h"
#include "kelvara/intervals.h"
#include "kelvara/json_reader.h"
#include "kelvara/posttest.h"
#include "kelvara/result_table.h"

namespace kelvara {

// {"error": message}.
std::string ErrorAnswer(std::string_view message);

// A cell given as a text, or as a number (written back in its shortest
// form); false for any other value.
bool CellText(const JsonValue& value, std::string& text);

// The interval options of a request: "level" (a number, or a text as
// --level reads it) and "method" (a name as --method takes it); false with
// `error` set when one is given but not valid.
bool ReadIntervalChoices(const JsonValue& request, IntervalOptions& options, std::string& error);

// The pre-test probability a request asks for in "pretest": a number is a
// probability, "prevalence" the table's prevalence, any other text is read
// as the page's percent field reads it ("12" is 12%). A text that is no
// probability is no error of the request: the answer says why, for the
// field it came from.
struct PretestChoice {
    bool given = false;
    bool prevalence = false;  // the table's prevalence
    bool fromText = false;    // read from `text` as the percent field reads it
    PretestReading reading;   // the probability, or why the text is none
    std::string text;
    std::string error;  // the request's own error
};

PretestChoice ReadPretestChoice(const JsonValue& request);

// Whether the request has the member `name` set to true.
bool RequestFlag(const JsonValue& request, std::string_view name);

// An object's text without its closing brace and line end, so that the
// page's members can follow: ",\"tables\":[...]" for the result tables.
void OpenObjectForMembers(std::string& out);
void AppendTablesMember(std::string& out, std::span<const ResultTable> tables);

// Each analysis's answer to its request, read in the analysis's folder.
std::string AnswerTable(const JsonValue& request);
std::string AnswerPaired(const JsonValue& request);
std::string AnswerPlan(const JsonValue& request);
std::string AnswerPool(const JsonValue& request);
std::string AnswerRoc(const JsonValue& request);

}  // namespace kelvara
