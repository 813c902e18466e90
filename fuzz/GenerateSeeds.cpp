// Writes the starting inputs of the fuzz targets, one directory per target below the directory given, and a
// libFuzzer dictionary per target beside them (DIRECTORY/<target>.dict, for -dict=):
//
//   varnhold-fuzz-seeds build/fuzz/fuzz/seeds docs/wire-format.md Tests/data/JSONTestSuite/test_parsing
//
// The payloads that the seeds are made of:
// - valid encodings of every message class: the sample and the blank message of each pair of
//   MessageCatalogue.def;
// - every example of the wire-format page (read with the tool's WireFormatPage), with the JSON
//   forms of its binary examples; an example of a content type that the catalogue does not hold is an error;
// - variants of each JSON document above: every object's members in reverse order, an unknown member added
//   first or last to every object, and the pretty writing;
// - multipart messages of each format: one per class around its sample, one of all samples, one of every
//   example of the page (both formats, so that parts of the other format are met too) and one of the page's
//   examples of its own format, each of the last two wrapped in a multipart twice more.
//
// fuzz-binary-messages, fuzz-json-messages  the class's index among the pairs of its format, then a payload
// fuzz-json-parser                          every JSON document (payloads, JSON forms, variants) and the
//                                           JSON conformance cases of the directory given
// fuzz-base64                               the binary payloads as Base64 text
// fuzz-typed-channels                       the binary payloads under scripts that repeat one read
// fuzz-multipart                            the multipart payloads behind the format byte
// fuzz-tool-json-forms                      the pair's selector byte (see FuzzToolJsonForms.cpp), then a
//                                           payload of the pair, or a JSON form of the pair
//
// The dictionaries hold the vocabulary of the catalogue: every content type (as the library's codecs
// answer it) and every JSON member name that the library writes for a blank message or that the page's
// examples show. JSON targets get them as JSON strings; binary targets get the content types as they stand
// in a binary multipart part, a u32 length and the bytes, and bare. Targets whose input is no message get a
// dictionary that holds only a comment.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Support/Hex.h"
#include "Support/SampleCatalogue.h"
#include "WireFormatPage.h"
#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace {

using HostileTest::Pair;
using HostileTest::WireFormat;
namespace Messages = HostileTest::Messages;
using Tree = QX::Ref<JSON::Value, QX::Counter>;

constexpr std::string_view VendorPrefix = Messages::VendorContentTypePrefix.View();

// The number of reads a typed-channel script byte stands for (see FuzzTypedChannels.cpp).
constexpr int ScriptReads = 7;

// The value of the member that the variants add to every object: unknown to every reader, and holding a
// known member name one level down, which no reader may take for its own.
constexpr std::string_view UnknownName = "unknown-member";
constexpr std::string_view UnknownValue = R"([null,true,-1.5e3,"x",{"value":{}}])";

class CorpusWriter final {
public:
    explicit CorpusWriter(std::filesystem::path root) : root_(std::move(root)) {}

    void Write(const std::string& target, const std::string& name, const std::string& bytes) {
        const std::filesystem::path directory = root_ / target;
        std::filesystem::create_directories(directory);
        WriteFile(directory / Clean(name), bytes);
        ++written_;
    }
    void WriteDictionary(const std::string& target, const std::string& text) {
        std::filesystem::create_directories(root_);
        WriteFile(root_ / (target + ".dict"), text);
    }
    int GetWritten() const noexcept { return written_; }

private:
    static std::string Clean(std::string name) {
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') {
                c = '-';
            }
        }
        return name;
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }

    std::filesystem::path root_;
    int written_ = 0;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One payload of a pair, or one JSON form (the text that varnhold-msg shows for a binary payload).
struct Payload {
    const Pair* pair;
    std::string name;
    std::string bytes;
};

struct Material {
    std::vector<Payload> payloads;
    std::vector<Payload> forms;
    std::vector<Payload> pageExamples;
    std::set<std::string> memberNames;
};

std::size_t IndexOf(const Pair& pair) {
    const std::vector<const Pair*> pairs = HostileTest::PairsOf(pair.format);
    return static_cast<std::size_t>(std::find(pairs.begin(), pairs.end(), &pair) - pairs.begin());
}

std::size_t CatalogueIndexOf(const Pair& pair) {
    return static_cast<std::size_t>(&pair - HostileTest::AllPairs().data());
}

const Pair& PairOf(WireFormat format, const std::string& shortForm) {
    const Pair* pair = HostileTest::FindPair(format, std::string(VendorPrefix) + shortForm);
    if (pair == nullptr) {
        throw std::runtime_error("the wire-format page has an example of " + shortForm +
                                 ", which the catalogue does not hold");
    }
    return *pair;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void CollectMemberNames(const Tree& value, std::set<std::string>& names) {
    if (const auto object = JSON::ObjectValue::Cast(value)) {
        object->EnumerateMembers([&](std::string_view name, const Tree& member) {
            names.emplace(name);
            CollectMemberNames(member, names);
        });
    } else if (const auto array = JSON::ArrayValue::Cast(value)) {
        array->Enumerate([&](const Tree& item) { CollectMemberNames(item, names); });
    }
}

// The encodings of every pair's sample and blank message, and the member names of the blank messages'
// JSON encodings (a sample may hold caller data with names of its own).
void AddEncodings(Material& material) {
    for (const Pair& pair : HostileTest::AllPairs()) {
        const std::string blank = HostileTest::Encode(pair.Codec(), *pair.makeTarget());
        material.payloads.push_back(
            {&pair, pair.GetName() + "-sample", HostileTest::Encode(pair.Codec(), *pair.makeSample())});
        material.payloads.push_back({&pair, pair.GetName() + "-blank", blank});
        if (pair.format == WireFormat::Json) {
            CollectMemberNames(JSON::JDOMParser().Parse(blank), material.memberNames);
        }
    }
}

void AddPageExamples(Material& material, const std::filesystem::path& page) {
    const VarnholdMsg::WireFormatPage examples = VarnholdMsg::WireFormatPage::Read(ReadFile(page));
    if (!examples.problems.empty()) {
        throw std::runtime_error(page.string() + ": " + examples.problems.front());
    }
    if (examples.hex.empty() || examples.json.empty()) {
        throw std::runtime_error(page.string() + ": no examples found");
    }
    for (const auto& [type, hex] : examples.hex) {
        material.pageExamples.push_back(
            {&PairOf(WireFormat::Binary, type), "page-" + type, TestSupport::Hex(hex)});
    }
    for (const auto& [type, json] : examples.json) {
        CollectMemberNames(JSON::JDOMParser().Parse(json), material.memberNames);
        if (EndsWith(type, "+binary")) {
            material.forms.push_back({&PairOf(WireFormat::Binary, type), "page-form-" + type, json});
        } else {
            material.pageExamples.push_back({&PairOf(WireFormat::Json, type), "page-" + type, json});
        }
    }
    material.payloads.insert(material.payloads.end(), material.pageExamples.begin(),
                             material.pageExamples.end());
}

enum class Variant { Reversed, UnknownFirst, UnknownLast };

void WriteUnknownMember(JSON::SAJWriter& writer) {
    static const Tree unknown = JSON::JDOMParser().Parse(UnknownValue);
    writer.WriteMember(UnknownName, unknown);
}

void WriteVariant(JSON::SAJWriter& writer, const Tree& value, Variant variant) {
    if (const auto object = JSON::ObjectValue::Cast(value)) {
        std::vector<std::pair<std::string_view, Tree>> members;
        object->EnumerateMembers(
            [&](std::string_view name, const Tree& member) { members.emplace_back(name, member); });
        if (variant == Variant::Reversed) {
            std::reverse(members.begin(), members.end());
        }
        writer.WriteStartObject();
        if (variant == Variant::UnknownFirst) {
            WriteUnknownMember(writer);
        }
        for (const auto& [name, member] : members) {
            writer.WriteMemberName(name);
            WriteVariant(writer, member, variant);
        }
        if (variant == Variant::UnknownLast) {
            WriteUnknownMember(writer);
        }
        writer.WriteEndObject();
    } else if (const auto array = JSON::ArrayValue::Cast(value)) {
        writer.WriteStartArray();
        array->Enumerate([&](const Tree& item) { WriteVariant(writer, item, variant); });
        writer.WriteEndArray();
    } else {
        writer.Write(value);
    }
}

// The variants of a JSON document that differ from it.
std::vector<Payload> VariantsOf(const Payload& document) {
    const Tree tree = JSON::JDOMParser().Parse(document.bytes);
    std::vector<Payload> variants;
    const auto add = [&](const char* suffix, std::string text) {
        if (text != document.bytes) {
            variants.push_back({document.pair, document.name + "-" + suffix, std::move(text)});
        }
    };
    const std::pair<Variant, const char*> kinds[] = {{Variant::Reversed, "reversed"},
                                                     {Variant::UnknownFirst, "unknown-first"},
                                                     {Variant::UnknownLast, "unknown-last"}};
    for (const auto& [variant, suffix] : kinds) {
        QX::MemoryOBinaryChannel output;
        JSON::SAJWriter writer(output, false, 2);
        WriteVariant(writer, tree, variant);
        add(suffix, output.ToString());
    }
    QX::MemoryOBinaryChannel pretty;
    JSON::SAJWriter(pretty, true, 2).Write(tree);
    add("pretty", pretty.ToString());
    return variants;
}

void AddVariants(Material& material) {
    // Every form is a JSON document; of the payloads, those of the JSON format.
    const auto addTo = [](std::vector<Payload>& documents, bool all) {
        std::vector<Payload> variants;
        for (const Payload& document : documents) {
            if (all || document.pair->format == WireFormat::Json) {
                const std::vector<Payload> more = VariantsOf(document);
                variants.insert(variants.end(), more.begin(), more.end());
            }
        }
        documents.insert(documents.end(), variants.begin(), variants.end());
    };
    addTo(material.payloads, false);
    addTo(material.forms, true);
}

std::string EncodeMultipart(WireFormat format, const std::vector<Payload>& parts) {
    Messages::MultipartMessage::Parts list;
    for (const Payload& part : parts) {
        list.Append(QX::MakeRef<Messages::MultipartPart, QX::Counter>(
            QX::UniString(part.pair->GetContentType()), HostileTest::ToBytes(part.bytes)));
    }
    return HostileTest::Encode(HostileTest::CodecOf(format), Messages::MultipartMessage(list));
}

void AddMultiparts(Material& material, WireFormat format) {
    const Messages::MessageCodec& codec = HostileTest::CodecOf(format);
    const Pair& multipart =
        PairOf(format, format == WireFormat::Binary ? "multipart+binary" : "multipart+json");
    const std::string suffix = format == WireFormat::Binary ? "-binary" : "-json";

    Messages::MultipartMessageBuilder everything(codec);
    for (const Pair* pair : HostileTest::PairsOf(format)) {
        everything.AppendMessage(*pair->makeSample());
        Messages::MultipartMessageBuilder single(codec);
        single.AppendMessage(*pair->makeSample());
        material.payloads.push_back(
            {&multipart, "multipart-of-" + pair->GetName(), HostileTest::Encode(codec, single.Build())});
    }
    material.payloads.push_back(
        {&multipart, "multipart-of-all" + suffix, HostileTest::Encode(codec, everything.Build())});

    std::vector<Payload> own;
    std::copy_if(material.pageExamples.begin(), material.pageExamples.end(), std::back_inserter(own),
                 [&](const Payload& example) { return example.pair->format == format; });
    const std::pair<const char*, const std::vector<Payload>*> wrapped[] = {{"page", &material.pageExamples},
                                                                           {"page-own", &own}};
    for (const auto& [name, parts] : wrapped) {
        Payload level{&multipart, std::string("multipart-of-") + name + suffix,
                      EncodeMultipart(format, *parts)};
        for (int depth = 0; depth < 3; ++depth) {
            material.payloads.push_back(level);
            level = {&multipart, level.name + "-wrapped", EncodeMultipart(format, {level})};
        }
    }
}

void WriteMessageSeeds(CorpusWriter& corpus, const Material& material) {
    for (const Payload& payload : material.payloads) {
        const bool binary = payload.pair->format == WireFormat::Binary;
        const std::string& name = payload.name;
        corpus.Write(binary ? "fuzz-binary-messages" : "fuzz-json-messages", name,
                     static_cast<char>(IndexOf(*payload.pair)) + payload.bytes);
        corpus.Write("fuzz-tool-json-forms", name,
                     static_cast<char>(CatalogueIndexOf(*payload.pair)) + payload.bytes);
        if (binary) {
            std::string text;
            Varnhold::Common::Base64::Encode(reinterpret_cast<const unsigned char*>(payload.bytes.data()),
                                             payload.bytes.size(), text);
            corpus.Write("fuzz-base64", name, text);
            for (int read = 0; read < ScriptReads; ++read) {
                const std::string script(8, static_cast<char>(read));
                corpus.Write("fuzz-typed-channels", name + "-read" + std::to_string(read),
                             std::string(1, static_cast<char>(read)) + static_cast<char>(script.size()) +
                                 script + payload.bytes);
            }
        } else {
            corpus.Write("fuzz-json-parser", name, payload.bytes);
        }
        if (payload.pair->entry->GetShape() == Messages::MessageShape::Multipart) {
            corpus.Write("fuzz-multipart", name, static_cast<char>(binary ? 0 : 1) + payload.bytes);
        }
    }
    // The tool takes a form behind its pair's selector byte plus the number of pairs (FuzzToolJsonForms.cpp);
    // the form of a JSON pair is its payload.
    const auto pairs = HostileTest::AllPairs().size();
    for (const Payload& form : material.forms) {
        corpus.Write("fuzz-json-parser", form.name, form.bytes);
        corpus.Write("fuzz-tool-json-forms", form.name + "-form",
                     static_cast<char>(pairs + CatalogueIndexOf(*form.pair)) + form.bytes);
    }
    for (const Payload& payload : material.payloads) {
        if (payload.pair->format == WireFormat::Json) {
            corpus.Write("fuzz-tool-json-forms", payload.name + "-json-form",
                         static_cast<char>(pairs + CatalogueIndexOf(*payload.pair)) + payload.bytes);
        }
    }
}

void WriteConformanceCases(CorpusWriter& corpus, const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> cases;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() == ".json") {
            cases.push_back(entry.path());
        }
    }
    if (cases.empty()) {
        throw std::runtime_error(directory.string() + ": no JSON conformance cases found");
    }
    for (const std::filesystem::path& path : cases) {
        corpus.Write("fuzz-json-parser", "suite-" + path.filename().string(), ReadFile(path));
    }
}

// A libFuzzer dictionary entry: the bytes in double quotes, with \\, \" and \xHH escapes.
std::string Entry(std::string_view bytes) {
    std::string line = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            line += '\\';
            line += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            line += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            line += escaped;
        }
    }
    return line + "\"\n";
}

std::string BinaryString(std::string_view text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    std::string bytes;
    for (const int shift : {24, 16, 8, 0}) {
        bytes += static_cast<char>((size >> shift) & 0xFF);
    }
    return bytes + std::string(text);
}

void WriteDictionaries(CorpusWriter& corpus, const Material& material) {
    std::vector<std::string> contentTypes;
    for (const Pair& pair : HostileTest::AllPairs()) {
        contentTypes.push_back(pair.Codec().GetContentType(*pair.makeTarget()).ToStdString());
    }
    std::string json = "# JSON member names that the library writes or the wire-format page shows\n";
    for (const std::string& name : material.memberNames) {
        json += Entry("\"" + name + "\"");
    }
    json += "# content types of the message catalogue\n";
    for (const std::string& type : contentTypes) {
        json += Entry("\"" + type + "\"");
    }
    std::string binary = "# content types of the message catalogue, as binary strings and bare\n";
    for (const std::string& type : contentTypes) {
        binary += Entry(BinaryString(type));
        binary += Entry(type);
    }
    const std::string none = "# no vocabulary of the message catalogue applies to this target's input\n";
    corpus.WriteDictionary("fuzz-binary-messages", binary);
    corpus.WriteDictionary("fuzz-json-messages", json);
    corpus.WriteDictionary("fuzz-json-parser", json);
    corpus.WriteDictionary("fuzz-tool-json-forms", json);
    corpus.WriteDictionary("fuzz-multipart", binary + json);
    corpus.WriteDictionary("fuzz-base64", none);
    corpus.WriteDictionary("fuzz-typed-channels", none);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIRECTORY WIRE_FORMAT_PAGE JSON_CONFORMANCE_CASES\n", argv[0]);
        return 2;
    }
    try {
        CorpusWriter corpus{std::filesystem::path(argv[1])};
        Material material;
        AddEncodings(material);
        AddPageExamples(material, argv[2]);
        AddVariants(material);
        AddMultiparts(material, WireFormat::Binary);
        AddMultiparts(material, WireFormat::Json);
        WriteMessageSeeds(corpus, material);
        WriteConformanceCases(corpus, argv[3]);
        WriteDictionaries(corpus, material);
        std::printf("%d seeds written below %s\n", corpus.GetWritten(), argv[1]);
    } catch (const QXException& e) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], e.GetName(), e.GetMessage().GetUTF8());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
