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
// Two tests on the same patients:
//   {"analysis": "paired", "cells": ["473", "29", "81", "25", "22", "46", "44", "151"],
//    "level": 0.95, "method": "wilson"}
// with the eight counts s11, s10, s01, s00, r11, r10, r01, r00 as texts (read
// as the batch reads a cell) or numbers, "level" and "method" as above. The
// answer is the object kelvara-report --paired --json writes, with "tables"
// (test 1, test 2, the comparison) and "roc" (the two tests in ROC space as
// SVG) added; a bad count or an empty group is answered {"error": ...} with
// the message that names it.
//
// A study plan:
//   {"analysis": "plan", "plan": "precision", "sensitivity": 0.9,
//    "specificity": 0.85, "prevalence": 0.1, "width": 0.05, "level": 0.95}
// with the inputs named as the plan's JSON names them ("exact": "sensitivity"
// or "specificity", "minimum", "power"; "paired": "sensitivity" and
// "sensitivity2", or "specificity" and "specificity2", "discordant",
// "power", "prevalence"; "auc": "auc", "width" or "power" with "minimum",
// "ratio"), each a number or a text written as a fraction
// ("0.9") or a percentage ("90%"); an empty text or null is not given. The
// answer is the object kelvara-report --plan --json writes, with "plot" (the
// plan's plot as SVG) added; an input out of range is answered {"error": the
// plan's sentence}.
//
// A pooling of studies:
//   {"analysis": "pool", "csv": "id,a,b,c,d\n1,25,1,8,25\n...",
//    "model": "glmm", "level": 0.95, "method": "wilson", "leaveOneOut": false,
//    "pretest": "20"}
// with the studies as the CSV text kelvara-report --pool reads, "model"
// "glmm" (the default) or "reitsma", "level" and "method" as above,
// "leaveOneOut" (default false) asking for the studies left out in turn, and
// "pretest" as a table's (but for "prevalence") asking for the post-test
// section from the pooled likelihood ratios. The answer is the object
// kelvara-report --pool --json writes (with --pretest, its "posttest"), with
// "tables" (the pooled estimates, the studies, the post-test section),
// "forest" and "sroc" (the plots as SVG) and with "pretest" given
// "pretestError" (why its text is no probability, or "") added. Rows that
// are not studies are answered {"error": ..., "badRows": [{"line", "id",
// "message"}, ...]} with the batch's message for each, and nothing is
// pooled; fewer than two usable studies are answered as --pool --json
// answers them.
//
// A request that cannot be read, or names no known analysis, is answered
// {"error": "..."}, a sentence for the user.
#pragma once

#include <string>
#include <string_view>

namespace kelvara {

std::string AnswerRequest(std::string_view request);

}  // namespace kelvara
