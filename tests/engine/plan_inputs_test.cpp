// A study plan's inputs read from their texts: fractions and percentages,
// each plan's inputs, the first thing wrong; and the page's request
// refusing what the command line refuses.
#include "kelvara/plan_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvara/json_reader.h"
#include "kelvara/request.h"

namespace kelvara {
namespace {

using Kind = PlanInputError::Kind;

TEST(PlanInputs, FractionsAndPercentagesReadAsTheSameDouble) {
    const struct {
        const char* text;
        double value;
    } numbers[] = {{"0.9", 0.9},     {"90%", 0.9},  {"0.05", 0.05},  {"5%", 0.05},
                   {"12.5%", 0.125}, {".5", 0.5},   {"+0.25", 0.25}, {"1e-1", 0.1},
                   {"1.5", 1.5},     {"150%", 1.5}, {"-5%", -0.05},  {"100%", 1}};
    for (const auto& n : numbers) {
        const std::optional<double> read = ReadPlanNumber(n.text);
        // ASSERT rather than EXPECT, so a text that fails to read stops this case before the empty
        // optional is dereferenced below.
        ASSERT_TRUE(read) << n.text;
        EXPECT_EQ(*read, n.value) << n.text;
    }
    // Nothing around the number is trimmed or tolerated. An empty text, a lone sign, spaces on
    // either side, a decimal comma, a doubled percent, hexadecimal and an exponent joined to a
    // percent are all refused.
    for (const char* text : {"", "%", "ninety", "0.9 ", " 0.9", "9e1%", "0,9", "90%%", "0x1"}) {
        EXPECT_FALSE(ReadPlanNumber(text)) << text;
    }
}

// Each reader takes only its own names from a shared list of name and text pairs. The precision
// plan is given "minimum" with a text that is not a number, and still reads without error.
TEST(PlanInputs, EachPlanReadsItsOwnInputs) {
    const std::vector<PlanInputText> precision = {
        {"width", "5%"}, {"sensitivity", "0.9"}, {"prevalence", "10%"}, {"minimum", "ignored"}};
    PlanInputError error;
    const std::optional<PrecisionPlanInput> p = ReadPrecisionPlanInput(precision, error);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sensitivity, 0.9);
    // Specificity was not given, so it stays empty rather than taking a default.
    EXPECT_FALSE(p->specificity);
    EXPECT_EQ(p->prevalence, 0.1);
    EXPECT_EQ(p->halfWidth, 0.05);
    // No level was given, so 0.95 is taken.
    EXPECT_EQ(p->level, 0.95);

    const std::vector<PlanInputText> exact = {
        {"specificity", "95%"}, {"minimum", "0.85"}, {"power", "0.9"}, {"level", "99%"}};
    const std::optional<ExactPlanInput> e = ReadExactPlanInput(exact, error);
    ASSERT_TRUE(e);
    // Which proportion is planned follows from the name given, here specificity, and its text
    // becomes the expected value.
    EXPECT_EQ(e->proportion, PlanProportion::Specificity);
    EXPECT_EQ(e->expected, 0.95);
    EXPECT_EQ(e->minimum, 0.85);
    EXPECT_EQ(e->power, 0.9);
    EXPECT_EQ(e->level, 0.99);

    const std::vector<PlanInputText> paired = {
        {"sensitivity", "80%"}, {"sensitivity2", "0.9"}, {"power", "0.8"}, {"prevalence", "0.3"}};
    const std::optional<PairedPlanInput> d = ReadPairedPlanInput(paired, error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->proportion, PlanProportion::Sensitivity);
    EXPECT_EQ(d->first, 0.8);
    EXPECT_EQ(d->second, 0.9);
    // No discordant proportion was given, so it stays empty.
    EXPECT_FALSE(d->discordant);
    EXPECT_EQ(d->power, 0.8);
    EXPECT_EQ(d->prevalence, 0.3);

    const std::vector<PlanInputText> width = {{"auc", "0.85"}, {"width", "5%"}, {"ratio", "2.5"}};
    const std::optional<AucPlanInput> w = ReadAucPlanInput(width, error);
    ASSERT_TRUE(w);
    // A width given makes the goal Width; the ratio is read as a plain number.
    EXPECT_EQ(w->goal, AucPlanGoal::Width);
    EXPECT_EQ(w->auc, 0.85);
    EXPECT_EQ(w->halfWidth, 0.05);
    EXPECT_EQ(w->ratio, 2.5);
    EXPECT_EQ(w->level, 0.95);

    const std::vector<PlanInputText> power = {{"power", "90%"}, {"auc", "0.75"}};
    const std::optional<AucPlanInput> p2 = ReadAucPlanInput(power, error);
    ASSERT_TRUE(p2);
    // Power given without a width makes the goal Power; minimum and ratio take their defaults, 0.5
    // and 1.
    EXPECT_EQ(p2->goal, AucPlanGoal::Power);
    EXPECT_EQ(p2->power, 0.9);
    EXPECT_EQ(p2->minimum, 0.5);
    EXPECT_EQ(p2->ratio, 1);
}

// The first thing wrong, in the order the plan takes its inputs.
TEST(PlanInputs, TheFirstThingWrongIsSaid) {
    // One table drives all four readers; the plan decides which reader a case goes to.
    enum class Plan { Precision, Exact, Paired, Auc };
    // Each case holds the kind of error, the name it blames, the offending text (empty when
    // nothing was read) and the name it goes with (empty when none). The blamed name follows the
    // plan's order, not the list's: "width" is "wide" and listed first, yet "sensitivity" is
    // blamed. A name present with an empty text is NotANumber, not Missing.
    const struct {
        Plan plan;
        std::vector<PlanInputText> inputs;
        Kind kind;
        const char* name;
        const char* text;
        const char* with;
    } cases[] = {
        {Plan::Precision,
         {{"sensitivity", "0.9"}, {"width", "0.05"}},
         Kind::Missing,
         "prevalence",
         "",
         ""},
        {Plan::Precision,
         {{"width", "wide"}, {"sensitivity", "ninety"}, {"prevalence", "0.1"}},
         Kind::NotANumber,
         "sensitivity",
         "ninety",
         ""},
        {Plan::Precision,
         {{"sensitivity", "0.9"}, {"prevalence", "0.1"}, {"width", ""}},
         Kind::NotANumber,
         "width",
         "",
         ""},
        {Plan::Exact,
         {{"sensitivity", "0.9"}, {"specificity", "0.9"}, {"minimum", "x"}},
         Kind::NotOneOfTwo,
         "sensitivity",
         "",
         "specificity"},
        {Plan::Exact,
         {{"minimum", "0.8"}, {"power", "0.8"}},
         Kind::NotOneOfTwo,
         "sensitivity",
         "",
         "specificity"},
        {Plan::Exact, {{"specificity", "0.9"}, {"power", "0.8"}}, Kind::Missing, "minimum", "", ""},
        {Plan::Paired,
         {{"sensitivity", "0.8"}, {"specificity2", "0.9"}, {"power", "0.8"}},
         Kind::Missing,
         "sensitivity2",
         "",
         ""},
        {Plan::Paired,
         {{"sensitivity", "0.8"},
          {"sensitivity2", "0.9"},
          {"specificity2", "0.7"},
          {"power", "0.8"},
          {"prevalence", "0.3"}},
         Kind::WrongPair,
         "specificity2",
         "",
         "specificity"},
        {Plan::Paired,
         {{"specificity", "0.8"},
          {"specificity2", "0.9"},
          {"sensitivity2", "0.7"},
          {"power", "0.8"},
          {"prevalence", "0.3"}},
         Kind::WrongPair,
         "sensitivity2",
         "",
         "sensitivity"},
        {Plan::Paired,
         {{"specificity", "0.8"},
          {"specificity2", "0.9"},
          {"discordant", "some"},
          {"prevalence", "0.3"}},
         Kind::NotANumber,
         "discordant",
         "some",
         ""},
        {Plan::Auc, {{"auc", "0.8"}}, Kind::NotOneOfTwo, "width", "", "power"},
        {Plan::Auc,
         {{"auc", "0.8"}, {"width", "0.05"}, {"power", "0.8"}},
         Kind::NotOneOfTwo,
         "width",
         "",
         "power"},
        {Plan::Auc, {{"width", "0.05"}}, Kind::Missing, "auc", "", ""},
        {Plan::Auc,
         {{"auc", "0.8"}, {"width", "0.05"}, {"minimum", "0.6"}},
         Kind::WrongPair,
         "minimum",
         "",
         "power"},
        {Plan::Auc,
         {{"auc", "0.8"}, {"power", "0.8"}, {"ratio", "two"}},
         Kind::NotANumber,
         "ratio",
         "two",
         ""},
    };
    // Exact and AUC plans want exactly one of two names, so both or neither give NotOneOfTwo. A
    // paired plan's second test of the other proportion, or an AUC minimum with a width goal,
    // gives WrongPair, naming what it goes with.
    for (const auto& c : cases) {
        PlanInputError error;
        // Starts true so that, were no branch taken, the expectation below would fail rather than
        // read an unset value.
        bool read = true;
        switch (c.plan) {
            case Plan::Precision:
                read = ReadPrecisionPlanInput(c.inputs, error).has_value();
                break;
            case Plan::Exact:
                read = ReadExactPlanInput(c.inputs, error).has_value();
                break;
            case Plan::Paired:
                read = ReadPairedPlanInput(c.inputs, error).has_value();
                break;
            case Plan::Auc:
                read = ReadAucPlanInput(c.inputs, error).has_value();
                break;
        }
        // The name and text label each failure, since several cases blame the same name.
        const std::string what = std::string(c.name) + " " + c.text;
        EXPECT_FALSE(read) << what;
        // Every field is compared, so fields a kind does not use must be left empty.
        EXPECT_EQ(error.kind, c.kind) << what;
        EXPECT_EQ(error.name, c.name) << what;
        EXPECT_EQ(error.text, c.text) << what;
        EXPECT_EQ(error.with, c.with) << what;
    }
}

// A paired plan given one proportion's first test and the other's second is
// refused by the page's request as by the command line.
TEST(PlanInputs, TheRequestRefusesTheOtherProportionsSecondTest) {
    // Receives ParseJson's message, printed if the reply is not valid JSON.
    std::string error;
    // The refusal must come back as an "error" member of a well-formed JSON reply, not as a reply
    // that fails to parse.
    const std::optional<JsonValue> answer =
        ParseJson(AnswerRequest(R"({"analysis": "plan", "plan": "paired", "sensitivity": 0.8,
                          "sensitivity2": 0.9, "specificity2": 0.7, "power": 0.8,
                          "prevalence": 0.3})"),
                  error);
    ASSERT_TRUE(answer) << error;
    const JsonValue* said = answer->Find("error");
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->string,
              "the expected specificity of test 2 goes with the expected specificity");
}

}  // namespace
}  // namespace kelvara
