// WireFormatPage: the examples of the wire-format page (docs/wire-format.md), read from the page's text, for
// `varnhold-msg vectors --examples`, for the page's own test and for the fuzzers' starting inputs. It uses
// the standard library alone, so that programs other than the tool can build it in.
//
// An example is a fenced block whose info string names its kind and short content type:
// "```hex boolean+binary" holds a binary payload in hex digits; "```json boolean+binary" right after it
// holds that payload's JSON form; "```json boolean+json" holds a JSON payload. Blocks of other kinds are
// skipped.
//
//   const WireFormatPage page = WireFormatPage::Read(text);
//   for (const auto& [type, hex] : page.hex) { Use(type, hex); }
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace VarnholdMsg {

struct WireFormatPage final {
    // The text of each block without its final line break, by short content type.
    std::map<std::string, std::string> hex;
    std::map<std::string, std::string> json;
    // The blocks that could not be placed, in the page's order: one without a content type ("a hex block
    // has no content type"), or a second block of one kind for a content type ("two hex blocks for
    // boolean+binary"; the first is kept).
    std::vector<std::string> problems;

    // The examples of `text`; a page with problems is read to its end.
    [[nodiscard]] static WireFormatPage Read(std::string_view text);
};

}  // namespace VarnholdMsg
