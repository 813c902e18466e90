/*
 * Splits the page into lines and treats each line that starts with three backticks as a fence. The
 * first two words after the backticks are the kind and the content type, and the lines up to the
 * next fence are the block's text. Hex and json blocks are kept by content type; blocks that
 * cannot be placed are recorded as problems.
 */
#include "WireFormatPage.h"

#include <sstream>

namespace VarnholdMsg {

WireFormatPage WireFormatPage::Read(std::string_view text) {
    WireFormatPage page;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) != 0) {
            continue;
        }
        std::istringstream info(line.substr(3));
        std::string kind, type;
        info >> kind >> type;
        std::string block;
        // This loop also consumes the closing fence, so the outer loop resumes after the block; a
        // block left open runs to the end of the page.
        while (std::getline(lines, line) && line.rfind("```", 0) != 0) {
            block += (block.empty() ? "" : "\n") + line;
        }
        if (kind != "hex" && kind != "json") {
            continue;
        }
        if (type.empty()) {
            page.problems.push_back("a " + kind + " block has no content type");
            continue;
        }
        auto& blocks = kind == "hex" ? page.hex : page.json;
        if (!blocks.emplace(type, block).second) {
            page.problems.push_back("two " + kind + " blocks for " + type);
        }
    }
    return page;
}

}  // namespace VarnholdMsg
