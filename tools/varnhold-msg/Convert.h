// Convert: the work of `varnhold-msg convert FROM TO`, which turns a payload of one content type into the
// payload of another content type of the same message class (binary to JSON and back) in one step, with
// the library's codecs, all in memory.
//
// With `parts`, the parts of a multipart are converted to TO's format as well, each decoded by its exact
// content type and encoded again under its class's content type in that format, a multipart part's parts
// in turn. A raw binary+binary payload, which converts only to itself, does not come here: Main streams it
// (BinaryStreams::Reframe).
//
//   Convert::Check(from, to, false);                                    // UsageError for a wrong pair
//   std::string json = Convert::Run(from, to, payload, false, Commands::Encoding::Raw);
#pragma once

#include <string>
#include <string_view>

#include "Catalogue.h"
#include "Commands.h"

namespace VarnholdMsg {

class Convert final {
public:
    Convert() = delete;

    // Throws UsageError when `from` cannot be converted to `to`: messages of different classes; a class
    // with one format (binary+binary aside, which converts to itself); `parts` for a class other than the
    // multipart.
    static void Check(const Catalogue::Entry& from, const Catalogue::Entry& to, bool parts);

    // The payload of `to` that holds the message of `payload` (one whole payload of `from`), in `encoding`
    // (hex and Base64 end with a line break). Throws MessageCodecException (-7003):
    //   "Failed to read the <from> payload[<where and what>]." when `payload` does not decode (the
    //   explanation as JsonFormErrors::Explain gives it for a JSON payload), the codec's failure being its
    //   cause (bytes left over after the message included);
    //   "Failed to write the <to> payload." when the message does not encode, with the cause;
    //   "Failed to convert multipart message: part N has the unknown content type '<type>'." (the type as
    //   QX::EscapedText shows it), "... part N (<short form>) has no <format> format.", "... part N does
    //   not decode as <short form>." and "... part N does not encode as <short form>." (with the
    //   failure as the cause), "... part N nests multiparts deeper than 32 levels." with `parts`; parts are
    //   numbered from 0, a part of a nested multipart as OUTER.INNER (2.0).
    static std::string Run(const Catalogue::Entry& from, const Catalogue::Entry& to, std::string_view payload,
                           bool parts, Commands::Encoding encoding);
};

}  // namespace VarnholdMsg
