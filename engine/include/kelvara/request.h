// One entry to every analysis for a front end that speaks JSON (the page):
// a request object in, the answer object out. Plain C++, no Qt.
//
// A request names its analysis; the one of a 2 x 2 table is
//   {"analysis": "table", "cells": ["20", "5", "10", "65"],
//    "intervals": true, "level": 0.9, "method": "exact", "pretest": 0.12}
// where every member but "analysis" and "cells" may be left out: "intervals"
// (default false) asks for the confidence intervals, "level" (a number, or a
// text as --level reads it) and "method" (a name as --method takes it) choose
// how they are formed, and "pretest" asks for the post-test section: a
// number is a probability as --pretest reads it, a text is read as the
// window's percent field reads it ("12" is 12%), and "prevalence" stands for
// the table's prevalence.
//
// The answer to a table is the object that kelvara-report --json writes for
// the same options (the options stated when "level" or "method" was given),
// with these members added at its end: "tables", the result tables in the
// order the command line prints them, and with "pretest" given
// "pretestText" (the percent text of the probability used, as the window's
// field shows it), "pretestError" (why the text is no probability, or "") and
// "nomogram" (the Fagan nomogram as SVG) with "nomogramNotes".
//
// A request that cannot be read, or names no known analysis, is answered
// {"error": "..."}, a sentence for the user.
#pragma once

#include <string>
#include <string_view>

namespace kelvara {

std::string AnswerRequest(std::string_view request);

}  // namespace kelvara
