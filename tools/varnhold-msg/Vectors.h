// Vectors: the work of `varnhold-msg vectors`, which writes test vectors for implementations of the wire
// formats in other languages: one JSON document made from the catalogue and the library's own codecs, so
// that it says what this implementation does, byte for byte.
//
// For every (class, format) pair of the catalogue, in its order:
//   {"content-type": "...", "class": "<C++ class>", "format": "binary" | "json",
//    "valid": [{"source": "...", "payload": "<hex>", "json-form": <JSON form> | null}, ...],
//    "refused": [{"case": "...", "payload": "<hex>",
//                 "exception": {"class": "...", "code": N, "message": "..."}, "causes": [...]}, ...]}
// The valid payloads are the examples of the wire-format page when one is given (source "wire-format page")
// and the payload of an empty message of the class (source "empty message"); each decodes whole, and its
// JSON form is what `varnhold-msg decode` prints for it (null for raw bytes). The refused payloads are, for
// a binary pair, the longest valid payload cut by its last byte ("truncated") and with the first 4 bytes
// that the decoder refuses as 0xFFFFFFFF ("hostile count", where there are such); for a JSON pair, a
// document of the other kind of container than the class's form ("wrong kind of document"); and an empty
// message's payload that its own decoder refuses ("empty message"). Each refusal names the exception that
// the library's decoder raises for it, with its causes from the outermost in.
//
//   const Vectors::Examples examples = Vectors::ReadExamples(page);
//   std::string document = Vectors::Generate(&examples);
#pragma once

#include <string>
#include <string_view>

#include "WireFormatPage.h"

namespace VarnholdMsg {

class Vectors final {
public:
    // The examples of the wire-format page; the JSON form of a binary example ("```json boolean+binary") is
    // checked against the decoder's.
    using Examples = WireFormatPage;

    Vectors() = delete;

    // The examples of `page`. Throws QX::IllegalArgumentException (-50) "Invalid examples page: <what>."
    // for the first block that WireFormatPage could not place (a block without a content type or a second
    // block of one kind for a content type).
    static Examples ReadExamples(std::string_view page);

    // The vectors document, indented by two spaces and ended by a line break; `examples` may be null.
    // Throws QX::IllegalArgumentException (-50) "Invalid examples page: <what>." for an example of a
    // content type that the catalogue does not hold, a hex block that is not hex, an example that does
    // not decode whole (the decoder's failure as the cause) or a JSON form that differs from the decoder's.
    static std::string Generate(const Examples* examples);
};

}  // namespace VarnholdMsg
