// Commands: the work of varnhold-msg's commands, from input bytes to output bytes, all in memory.
//
// The commands never touch a file or a stream: Main reads the whole input first and writes the answer only
// after a command has succeeded, so that a failure leaves no partial output behind.
//
//   std::string form = Commands::Decode(*Catalogue::GetInstance().Find("boolean+binary"),
//                                       std::string("\x01", 1), false);    // {"value":true} and a line break
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Catalogue.h"

namespace VarnholdMsg {

class Commands final {
public:
    // The text forms of a payload besides raw bytes (PayloadText).
    enum class Encoding { Raw, Hex, Base64 };

    Commands() = delete;

    // One line per catalogue entry: the content type, a tab, the C++ class name.
    static std::string Types();

    // Decodes `payload` (one whole payload in `entry`'s format) and answers the message's JSON form, which
    // ends with a line break as a line of text does (jq -c); with `pretty`, it is indented by two spaces
    // per level. A form that is not JSON (raw bytes) is answered as it is.
    // Throws what the codec throws (MessageCodecException and others derived from QXException), and
    // MessageCodecException (-7003) "Failed to decode payload: N bytes are left over after the message."
    // when the payload goes on after the message.
    static std::string Decode(const Catalogue::Entry& entry, std::string_view payload, bool pretty);

    // Decodes `payload` (one whole payload in `entry`'s format) into a new message of `entry`'s class.
    // Throws as Decode.
    static std::unique_ptr<Messages::Message> DecodeMessage(const Catalogue::Entry& entry,
                                                            std::string_view payload);

    // Security limit: the deepest nesting of multiparts that Expand follows, so that a small hostile
    // payload of multiparts inside multiparts cannot exhaust the stack or the JSON reader's depth.
    static constexpr unsigned int MaxExpandDepth = 32;

    // Whether `entry`'s class is the multipart message, which Expand takes apart.
    [[nodiscard]] static bool IsMultipart(const Catalogue::Entry& entry);

    // Decodes `payload` as a multipart message in `entry`'s format and answers its expanded form: each part
    // decoded by its own content type and shown with its message's JSON form,
    //   {"parts":[{"content-type":"<as in the part>","message":<JSON form>},...]}
    // where a multipart part's message is its expanded form in turn, and a binary+binary part's message is
    // a string holding its bytes in standard Base64. A part's content type must be a catalogue entry's
    // exactly (Catalogue::FindExact), as a receiver compares it: the short, other-case and parameterised
    // forms that the command line takes are refused in a payload. `pretty` as for Decode. Parts are
    // numbered from 0, a part of a nested multipart as OUTER.INNER (such as 2.0). Throws what Decode throws
    // for the multipart itself, and MessageCodecException (-7003):
    //   "Failed to expand message: <short form> is not a multipart content type." for another class;
    //   "Failed to expand multipart message: part N has the unknown content type '<type>'." (the type
    //   as QX::EscapedText shows it), with " (content types are compared exactly; did you mean '<full
    //   type>'?)" before the full stop when the command line's lookup would have found it;
    //   "Failed to expand multipart message: part N does not decode as <short form>.", the failure being
    //   its cause (bytes left over after the part's message included);
    //   "Failed to expand multipart message: part N nests multiparts deeper than 32 levels.".
    static std::string Expand(const Catalogue::Entry& entry, std::string_view payload, bool pretty);

    // Reads the JSON form of a message of `entry`'s class from `form` and answers the payload in `entry`'s
    // format, in `encoding` (hex and Base64 end with a line break). Throws MessageCodecException (-7003)
    // "Failed to read the JSON form of <short form><where and what>." (JsonFormErrors::ThrowReadFailure)
    // when the form cannot be read, with the JSON form's failure as its cause (MessageCodecException
    // (-7003) "Failed to read JSON form: N bytes are left over after the message." when the form goes on
    // after the message), and what the codec throws.
    static std::string Encode(const Catalogue::Entry& entry, std::string_view form, Encoding encoding);

    // `payload` written in `encoding`: as it is, or hex or Base64 followed by a line break.
    static std::string EncodeText(std::string_view payload, Encoding encoding);

    // `input` in `encoding` turned into raw bytes; throws as PayloadText.
    static std::string DecodeText(std::string_view input, Encoding encoding);
};

}  // namespace VarnholdMsg
