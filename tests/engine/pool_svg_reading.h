// Reading the pooling's drawings back in tests: the elements and their
// attributes, the points of a polygon, the labels of a group, the scales
// of the axes from their labels, and checks that a drawing is well-formed
// XML with only finite numbers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace kelvara::pool_svg_reading {

using Attributes = std::map<std::string, std::string>;

// The attributes of every <tag ...> element of a piece of the drawing, in order.
inline std::vector<Attributes> ElementsOf(const std::string& svg, const std::string& tag) {
    // Attribute names may hold word characters, ':' and '-', so stroke-dasharray and names with a
    // prefix match.
    static const std::regex attribute(R"re(([\w:-]+)="([^"]*)")re");
    std::vector<Attributes> out;
    // The trailing space keeps "<g " from matching longer tag names that begin with g, and it
    // keeps closing tags out.
    const std::string open = "<" + tag + " ";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        // The element ends at the first '>', so a '>' inside a value would cut it short.
        const std::string inside = svg.substr(at, svg.find('>', at) - at);
        Attributes a;
        for (std::sregex_iterator it(inside.begin(), inside.end(), attribute), end; it != end;
             ++it) {
            // An attribute repeated in one element keeps its last value.
            a[(*it)[1]] = (*it)[2];
        }
        out.push_back(a);
    }
    return out;
}

inline std::vector<Attributes> WithClass(const std::string& svg, const std::string& tag,
                                         const std::string& className) {
    std::vector<Attributes> out;
    for (Attributes& a : ElementsOf(svg, tag)) {
        // The whole class value must match, and a missing class reads as the empty string.
        if (a["class"] == className) {
            out.push_back(a);
        }
    }
    return out;
}

inline double Get(const Attributes& a, const std::string& name) {
    const auto it = a.find(name);
    if (it == a.end()) {
        // A missing attribute records a non-fatal failure and gives 0, so the test goes on to
        // report its other checks; a value that is not a number makes std::stod throw.
        ADD_FAILURE() << "no attribute " << name;
        return 0;
    }
    return std::stod(it->second);
}

// The pairs of a points="x,y x,y" attribute.
inline std::vector<std::pair<double, double>> PointsOf(const std::string& points) {
    // Separators between pairs are ignored: "10,20 30.5,-4" gives (10,20) and (30.5,-4).
    static const std::regex pair(R"re(([-0-9.]+),([-0-9.]+))re");
    std::vector<std::pair<double, double>> out;
    for (std::sregex_iterator it(points.begin(), points.end(), pair), end; it != end; ++it) {
        out.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    }
    return out;
}

struct Label {
    double x = 0;
    double y = 0;
    std::string text;
};

// The <text> elements of the group <g class="name">.
inline std::vector<Label> LabelsIn(const std::string& svg, const std::string& group) {
    // The closing quote is part of the search, so the class must match exactly; only the first
    // such group is read, up to its first "</g>".
    const std::size_t from = svg.find("<g class=\"" + group + "\"");
    EXPECT_NE(from, std::string::npos) << group;
    if (from == std::string::npos) {
        return {};
    }
    const std::string inside = svg.substr(from, svg.find("</g>", from) - from);
    static const std::regex text(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
    std::vector<Label> out;
    for (std::sregex_iterator it(inside.begin(), inside.end(), text), end; it != end; ++it) {
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    }
    return out;
}

// A linear scale: where 0 and 1 are.
struct Scale {
    double at0 = 0;
    double at1 = 1;
    // Place maps a value to a coordinate and Value maps it back: with at0 = 60 and at1 = 360,
    // Place(0.25) = 135 and Value(135) = 0.25. at1 may be less than at0, as on a y axis.
    double Place(double v) const { return at0 + (at1 - at0) * v; }
    double Value(double place) const { return (place - at0) / (at1 - at0); }
};

// The scale of labels "0", "0.2", ..., "1" along x, checked to be linear.
inline Scale ScaleOfLabels(const std::vector<Label>& labels) {
    // Keyed by label text, so a repeated label keeps its last x.
    std::map<std::string, double> at;
    for (const Label& l : labels) {
        at[l.text] = l.x;
    }
    EXPECT_EQ(at.count("0"), 1u);
    EXPECT_EQ(at.count("1"), 1u);
    // at["0"] and at["1"] read 0 when the labels are missing, after the EXPECTs above have already
    // failed.
    const Scale scale{at["0"], at["1"]};
    // The span from 0 to 1 must exceed 100 units, so a collapsed axis fails.
    EXPECT_GT(scale.at1 - scale.at0, 100);
    for (const auto& [text, x] : at) {
        // Each label must sit where its number belongs: with 0 at 60 and 1 at 360, "0.4" must be
        // at 180. A label that is not a number makes std::stod throw.
        EXPECT_NEAR(scale.Value(x), std::stod(text), 1e-4) << text;
    }
    return scale;
}

inline void ExpectFiniteAttributes(const std::string& svg) {
    static const std::regex attribute(R"re(\s[\w:-]+="([^"]*)")re");
    static const std::regex number(R"re([-+]?([0-9]+\.?[0-9]*|\.[0-9]+)(e[-+]?[0-9]+)?)re");
    std::size_t count = 0;
    for (std::sregex_iterator it(svg.begin(), svg.end(), attribute), end; it != end; ++it) {
        std::string value = (*it)[1];
        // Lowercased so that "NaN" or "Inf" in any case is caught.
        std::transform(value.begin(), value.end(), value.begin(), ::tolower);
        EXPECT_EQ(value.find("nan"), std::string::npos) << (*it)[0];
        EXPECT_EQ(value.find("inf"), std::string::npos) << (*it)[0];
        // Colours are skipped because their hex digits would read as numbers: "#9e9e9e" would give
        // 9e9 and fail the bound.
        if (value.starts_with('#')) {
            continue;  // a colour
        }
        for (std::sregex_iterator n(value.begin(), value.end(), number); n != end; ++n) {
            EXPECT_TRUE(std::isfinite(std::stod((*n)[0]))) << (*it)[0];
            // Every number must be under 1e5 in size, which catches coordinates thrown far off the
            // drawing.
            EXPECT_LT(std::fabs(std::stod((*n)[0])), 1e5) << (*it)[0];
            ++count;
        }
    }
    // More than five numbers are needed in all, so a nearly empty drawing fails.
    EXPECT_GT(count, 5u);
}

// A well-formed XML element: every tag closed in order, every attribute
// name="value" once per element, no '<' in a value and every '&' an entity.
inline void ExpectWellFormedXml(const std::string& xml) {
    static const std::regex name(R"re([A-Za-z_][\w:.-]*)re");
    static const std::regex attribute(R"re(\s+([A-Za-z_][\w:.-]*)="([^"<]*)")re");
    static const std::regex entity(R"re(&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);)re");
    std::vector<std::string> open;
    std::size_t at = 0;
    // The document must begin with the svg element itself, with nothing before it.
    ASSERT_EQ(xml.rfind("<svg ", 0), 0u);
    while ((at = xml.find('<', at)) != std::string::npos) {
        const std::size_t end = xml.find('>', at);
        ASSERT_NE(end, std::string::npos) << "an unclosed tag at " << at;
        std::string tag = xml.substr(at + 1, end - at - 1);
        // The text after this tag runs to the next '<'. Each '&' in it must begin one of the
        // listed entities, checked over ten characters, which covers forms as long as "&#x1F600;".
        const std::size_t textEnd = xml.find('<', end);
        const std::string text = xml.substr(
            end + 1, textEnd == std::string::npos ? std::string::npos : textEnd - end - 1);
        for (std::size_t amp = text.find('&'); amp != std::string::npos;
             amp = text.find('&', amp + 1)) {
            EXPECT_TRUE(std::regex_search(text.substr(amp, 10), entity,
                                          std::regex_constants::match_continuous))
                << "a bare & in " << text;
        }
        // A '>' in text must be written as &gt;.
        EXPECT_EQ(text.find('>'), std::string::npos) << text;
        at = end + 1;
        // A closing tag must close the element opened most recently.
        if (tag.starts_with('/')) {
            ASSERT_FALSE(open.empty()) << "</" << tag << "> closes nothing";
            EXPECT_EQ(open.back(), tag.substr(1));
            open.pop_back();
            continue;
        }
        // A trailing '/' marks a self-closing element, which is never pushed.
        const bool empty = tag.ends_with('/');
        if (empty) {
            tag.pop_back();
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_search(tag, m, name, std::regex_constants::match_continuous)) << tag;
        const std::string element = m[0];
        std::string rest = tag.substr(element.size());
        std::vector<std::string> names;
        // Attributes are read one after another from the start of what remains; values may not
        // hold '<' or '"', and a name repeated in one element fails.
        while (std::regex_search(rest, m, attribute, std::regex_constants::match_continuous)) {
            EXPECT_EQ(std::count(names.begin(), names.end(), m[1].str()), 0) << tag;
            names.push_back(m[1]);
            rest = m.suffix();
        }
        // After the attributes only spaces may remain, such as the one before "/>".
        EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](char c) { return c == ' '; }))
            << "not an attribute: " << rest;
        if (!empty) {
            open.push_back(element);
        }
    }
    EXPECT_TRUE(open.empty()) << open.size() << " elements not closed";
}

}  // namespace kelvara::pool_svg_reading
