// Fuzz target: the JSON forms of varnhold-msg, through the tool's own commands (Commands::Decode and
// Commands::Encode, linked from tools/varnhold-msg). The first byte B picks pair B % N of the N pairs of
// MessageCatalogue.def and the direction: when B / N is even the rest is a payload of the pair to decode,
// when it is odd a JSON form of the pair to encode. The tool's catalogue entry is found by the pair's
// content type.
//
// A payload that decodes gives a form that encodes again; for the binary format the encoding is the payload
// itself (binary payloads have one encoding), for the JSON format it decodes to the same form. A form that
// encodes gives a payload whose form encodes to the same payload; a raw payload's form is its bytes. The
// pretty form, where the form is a JSON document, encodes as the compact one does. A binary authentication
// request with an empty ticket has a form that does not encode; KnownFaults::HasEmptyTicket says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"
#include "Commands.h"
#include "FuzzSupport.h"

namespace {

using VarnholdMsg::Catalogue;
using VarnholdMsg::Commands;

// The result of a command, or the QX exception's class name and text.
struct Result {
    bool done = false;
    std::string text;
};

template <class Command>
Result Try(Command&& command) {
    Result result;
    try {
        result.text = command();
        result.done = true;
    } catch (const QXException& e) {
        result.text = std::string(e.GetName()) + ": " + e.GetMessage().ToStdString();
    }
    return result;
}

std::string Encode(const Catalogue::Entry& entry, std::string_view form, const char* property) {
    const Result payload = Try([&] { return Commands::Encode(entry, form, Commands::Encoding::Raw); });
    Fuzz::Require(payload.done, property, payload.text);
    return payload.text;
}

std::string Decode(const Catalogue::Entry& entry, std::string_view payload, bool pretty,
                   const char* property) {
    const Result form = Try([&] { return Commands::Decode(entry, payload, pretty); });
    Fuzz::Require(form.done, property, form.text);
    return form.text;
}

// The properties of a form and the payload that it encodes to, both accepted.
void CheckPair(const Catalogue::Entry& entry, const std::string& form, const std::string& payload) {
    Fuzz::Require(Encode(entry, form, "the form of a payload does not encode") == payload,
                  "a form encodes to another payload", entry.contentType.ToStringView());
    const std::string pretty = Decode(entry, payload, true, "a payload decodes, but not prettily");
    if (entry.jsonFormIsJson) {
        Fuzz::Require(Encode(entry, pretty, "a pretty form does not encode") == payload,
                      "a pretty form encodes to another payload", entry.contentType.ToStringView());
    } else {
        Fuzz::Require(pretty == form, "a form that is no JSON document changes when pretty");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<HostileTest::Pair>& pairs = HostileTest::AllPairs();
    if (size == 0) {
        return 0;
    }
    const HostileTest::Pair& pair = pairs[data[0] % pairs.size()];
    const bool readsForm = (data[0] / pairs.size()) % 2 == 1;
    const Catalogue::Entry* entry = Catalogue::GetInstance().Find(pair.GetContentType());
    Fuzz::Require(entry != nullptr, "the tool does not know a content type of the catalogue",
                  pair.GetContentType());
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (readsForm) {
        const Result payload = Try([&] { return Commands::Encode(*entry, input, Commands::Encoding::Raw); });
        if (!payload.done) {
            return 0;
        }
        const std::string form = Decode(*entry, payload.text, false, "the payload of a form does not decode");
        if (!entry->jsonFormIsJson) {
            Fuzz::Require(form == input, "a raw payload's form is not its bytes");
        }
        CheckPair(*entry, form, payload.text);
        return 0;
    }

    const Result form = Try([&] { return Commands::Decode(*entry, input, false); });
    if (!form.done || Fuzz::KnownFaults::HasEmptyTicket(pair, form.text)) {
        return 0;
    }
    const std::string payload = Encode(*entry, form.text, "the form of a payload does not encode");
    if (pair.format == HostileTest::WireFormat::Binary) {
        Fuzz::Require(payload == input, "a binary payload encodes otherwise after its form",
                      entry->contentType.ToStringView());
    } else {
        Fuzz::Require(Decode(*entry, payload, false, "the encoding of a form does not decode") == form.text,
                      "a JSON payload's form changes in its round trip", entry->contentType.ToStringView());
    }
    CheckPair(*entry, form.text, payload);
    return 0;
}
