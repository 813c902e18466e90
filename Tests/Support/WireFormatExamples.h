// TestSupport::ReadWireFormatExamples: the examples of docs/wire-format.md, read from the page's text, for
// the page's own test, which runs them through varnhold-msg, and for the fuzzers' starting inputs.
//
// An example is a fenced block whose info string names its kind and short content type:
// "```hex boolean+binary" holds a binary payload in hex; "```json boolean+binary" right after it holds
// that payload's JSON form; "```json boolean+json" holds a JSON payload. Blocks of other kinds are skipped.
//
//   const TestSupport::WireFormatExamples examples = TestSupport::ReadWireFormatExamples(page);
//   for (const auto& [type, hex] : examples.hex) { Use(type, TestSupport::Hex(hex)); }
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

struct WireFormatExamples {
    std::map<std::string, std::string> hex;   // by short content type
    std::map<std::string, std::string> json;  // by short content type
    // The blocks that the reader could not place: one without a content type, or a second block of one kind
    // for a content type (the first is kept).
    std::vector<std::string> problems;
};

// The fenced blocks of `page` whose kind is hex or json, by content type; text without the final line break.
inline WireFormatExamples ReadWireFormatExamples(const std::string& page) {
    WireFormatExamples examples;
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) != 0) {
            continue;
        }
        std::istringstream info(line.substr(3));
        std::string kind, type;
        info >> kind >> type;
        std::string text;
        while (std::getline(lines, line) && line.rfind("```", 0) != 0) {
            text += (text.empty() ? "" : "\n") + line;
        }
        if (kind != "hex" && kind != "json") {
            continue;
        }
        auto& blocks = kind == "hex" ? examples.hex : examples.json;
        if (type.empty()) {
            examples.problems.push_back("a " + kind + " block without a content type");
        }
        if (!blocks.emplace(type, text).second) {
            examples.problems.push_back("two " + kind + " blocks for " + type);
        }
    }
    return examples;
}

}  // namespace TestSupport
