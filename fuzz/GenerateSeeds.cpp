// Writes the seed corpora of the fuzz targets, made from valid encodings of every message class (the
// sample and the blank message of each pair of MessageCatalogue.def), into one directory per target below
// the directory given:
//
//   varnhold-fuzz-seeds build/fuzz/fuzz/seeds
//
// fuzz-binary-messages, fuzz-json-messages  the class's index byte, then its encoding
// fuzz-json-parser                          the JSON encodings
// fuzz-base64                               the binary encodings as Base64 text
// fuzz-typed-channels                       the binary encodings under scripts that repeat one read
// fuzz-multipart                            multipart messages of every class of a format, built with the
//                                           builder, behind the format byte
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "varnhold-messages/QX/QXException.h"
#include "SampleCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace {

using HostileTest::Pair;
using HostileTest::WireFormat;
namespace Messages = HostileTest::Messages;

// The number of reads a typed-channel script byte stands for (see FuzzTypedChannels.cpp).
constexpr int kScriptReads = 7;

class CorpusWriter final {
public:
    explicit CorpusWriter(std::filesystem::path root) : root_(std::move(root)) {}

    void Write(const std::string& target, const std::string& name, const std::string& bytes) {
        const std::filesystem::path directory = root_ / target;
        std::filesystem::create_directories(directory);
        std::ofstream file(directory / Clean(name), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            throw std::runtime_error("cannot write " + (directory / name).string());
        }
        ++written_;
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

    std::filesystem::path root_;
    int written_ = 0;
};

// The sample's and the blank message's encodings, in that order.
std::vector<std::string> Encodings(const Pair& pair) {
    return {HostileTest::Encode(pair.Codec(), *pair.makeSample()),
            HostileTest::Encode(pair.Codec(), *pair.makeTarget())};
}

void WriteMessages(CorpusWriter& corpus, WireFormat format, const std::string& target) {
    const std::vector<const Pair*> pairs = HostileTest::PairsOf(format);
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        int variant = 0;
        for (const std::string& encoding : Encodings(*pairs[index])) {
            const std::string name = pairs[index]->GetName() + "-" + std::to_string(variant++);
            corpus.Write(target, name, std::string(1, static_cast<char>(index)) + encoding);
            if (format == WireFormat::Json) {
                corpus.Write("fuzz-json-parser", name, encoding);
            }
        }
    }
}

void WriteBinaryDerived(CorpusWriter& corpus) {
    for (const Pair* pair : HostileTest::PairsOf(WireFormat::Binary)) {
        int variant = 0;
        for (const std::string& encoding : Encodings(*pair)) {
            const std::string name = pair->GetName() + "-" + std::to_string(variant++);
            std::string text;
            Varnhold::Common::Base64::Encode(reinterpret_cast<const unsigned char*>(encoding.data()),
                                             encoding.size(), text);
            corpus.Write("fuzz-base64", name, text);
            for (int read = 0; read < kScriptReads; ++read) {
                const std::string script(8, static_cast<char>(read));
                corpus.Write("fuzz-typed-channels", name + "-read" + std::to_string(read),
                             std::string(1, static_cast<char>(read)) + static_cast<char>(script.size()) +
                                 script + encoding);
            }
        }
    }
}

void WriteMultipart(CorpusWriter& corpus, WireFormat format) {
    const Messages::MessageCodec& codec = HostileTest::CodecOf(format);
    const char selector = format == WireFormat::Binary ? 0 : 1;
    Messages::MultipartMessageBuilder everything(codec);
    for (const Pair* pair : HostileTest::PairsOf(format)) {
        everything.AppendMessage(*pair->makeSample());
        Messages::MultipartMessageBuilder single(codec);
        single.AppendMessage(*pair->makeSample());
        corpus.Write("fuzz-multipart", pair->GetName(),
                     selector + HostileTest::Encode(codec, single.Build()));
    }
    corpus.Write("fuzz-multipart", format == WireFormat::Binary ? "all-binary" : "all-json",
                 selector + HostileTest::Encode(codec, everything.Build()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    try {
        CorpusWriter corpus{std::filesystem::path(argv[1])};
        WriteMessages(corpus, WireFormat::Binary, "fuzz-binary-messages");
        WriteMessages(corpus, WireFormat::Json, "fuzz-json-messages");
        WriteBinaryDerived(corpus);
        WriteMultipart(corpus, WireFormat::Binary);
        WriteMultipart(corpus, WireFormat::Json);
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
