// varnhold-msg: lists the message catalogue, decodes payloads into their JSON forms and encodes JSON forms
// into payloads, with the library's own codecs.
//
//   varnhold-msg types
//   varnhold-msg decode CONTENT-TYPE [FILE] [-o OUT] [--pretty] [--expand] [--input-encoding raw|hex|base64]
//   varnhold-msg encode CONTENT-TYPE [FILE] [-o OUT] [--output-encoding raw|hex|base64]
//
// Exit codes: 0 success, 1 input that cannot be decoded or encoded, 2 wrong use (unknown content type,
// missing file, bad arguments). Every answer goes out through an OutputTarget: a file given with -o is
// written to a temporary file beside it that takes its name only once complete, so that the file is whole
// or untouched whatever fails (a full disk included). The answer is built in memory and written only once
// the command has succeeded, so nothing reaches standard output on failure either; raw binary+binary
// payloads are the exception: they are streamed (BinaryStreams), and standard output keeps whatever was
// written before a failure.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BinaryStreams.h"
#include "Catalogue.h"
#include "Commands.h"
#include "OutputTarget.h"
#include "PayloadInput.h"
#include "Progress.h"
#include "varnhold-messages/QX/FileIBinaryChannel.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/Version.h"

namespace {

using namespace VarnholdMsg;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "varnhold-msg";
constexpr const char* kSource = "tools/varnhold-msg/Main";

// Security limit: the largest input read, in bytes. The whole input is held in memory before it is
// decoded, so an endless or hostile stream must not make the tool take all of the machine's memory.
// Raw binary+binary streams are never held in memory and are bounded by the size a payload can announce.
constexpr std::size_t MaxInputSize = 256 * 1024 * 1024;

// A wrong use of the tool, told to the user as it is.
class UsageError final : public std::runtime_error {
public:
    explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

const Catalogue::Entry& Resolve(const std::string& contentType) {
    const Catalogue& catalogue = Catalogue::GetInstance();
    if (const Catalogue::Entry* entry = catalogue.Find(contentType)) {
        return *entry;
    }
    std::string text = "unknown content type '" + contentType + "'.";
    const std::vector<const Catalogue::Entry*> matches = catalogue.Suggest(contentType);
    if (!matches.empty()) {
        text += " Did you mean:";
        for (const Catalogue::Entry* match : matches) {
            text += "\n  ";
            text += match->GetShortForm();
        }
    }
    text += "\nRun 'varnhold-msg types' to list every content type.";
    throw UsageError(text);
}

std::string ReadInput(const std::string& path) {
    std::unique_ptr<QX::FileIBinaryChannel> channel;
    if (path == "-") {
        channel = std::make_unique<QX::FileIBinaryChannel>(0);
    } else {
        try {
            channel = std::make_unique<QX::FileIBinaryChannel>(path.c_str());
        } catch (const QXException& failure) {
            throw UsageError("cannot open '" + path + "': " + failure.GetMessage().ToStdString());
        }
    }
    std::string bytes;
    std::vector<char> chunk(QX::FileIBinaryChannel::BufferSize);
    while (const unsigned int count =
               channel->Read(chunk.data(), static_cast<unsigned int>(chunk.size()), 0)) {
        if (count > MaxInputSize - bytes.size()) {
            throw QX::IOException(
                QX::UniString::Printf("Failed to read input: the input is larger than %u bytes.",
                                      static_cast<unsigned long long>(MaxInputSize)),
                kSource, __LINE__);
        }
        bytes.append(chunk.data(), count);
    }
    return bytes;
}

void WriteAll(QX::OBinaryChannel& channel, const std::string& bytes) {
    constexpr std::size_t kBlock = 1024 * 1024;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kBlock) {
        const std::size_t size = std::min(kBlock, bytes.size() - offset);
        channel.Write(bytes.data() + offset, static_cast<unsigned int>(size));
    }
}

void PrintException(const QXException& failure, const char* lead) {
    std::cerr << lead << failure.GetName() << ": " << failure.GetMessage().ToStringView() << " [error code "
              << failure.GetErrorCode() << ", source " << failure.GetSourceFile() << "]\n";
}

void PrintFailure(const std::string& what, const QXException& failure) {
    std::cerr << kProgram << ": " << what << " failed:\n";
    PrintException(failure, "  ");
    for (const QXException* cause = failure.GetCause(); cause != nullptr; cause = cause->GetCause()) {
        PrintException(*cause, "  caused by ");
    }
}

struct Arguments {
    std::string contentType;
    std::string file = "-";
    std::string output;
    bool pretty = false;
    bool expand = false;
    std::string encoding = "raw";

    Commands::Encoding GetEncoding() const {
        return encoding == "hex"      ? Commands::Encoding::Hex
               : encoding == "base64" ? Commands::Encoding::Base64
                                      : Commands::Encoding::Raw;
    }
};

// A raw payload, which passes through the tool as a stream rather than as a text in memory.
bool IsStreamed(const Catalogue::Entry& entry, const Arguments& arguments) {
    return entry.shape == Messages::MessageShape::Bytes && arguments.encoding == "raw";
}

std::unique_ptr<PayloadInput> OpenPayloadInput(const std::string& path) {
    try {
        return std::make_unique<PayloadInput>(path);
    } catch (const QXException& failure) {
        throw UsageError("cannot open '" + path + "': " + failure.GetMessage().ToStdString());
    }
}

std::unique_ptr<OutputTarget> OpenOutputTarget(const std::string& path) {
    try {
        return std::make_unique<OutputTarget>(path);
    } catch (const QXException& failure) {
        throw UsageError("cannot create '" + path + "': " + failure.GetMessage().ToStdString());
    }
}

// Writes a finished answer to `path` (standard output when empty or "-"). Throws UsageError when the file
// cannot be created, and QX::IOException (-7003) when a write, the flush, the fsync, the close or the rename
// fails; a file named `path` is then as it was.
void WriteOutput(const std::string& bytes, const std::string& path) {
    const std::unique_ptr<OutputTarget> output = OpenOutputTarget(path);
    WriteAll(output->GetChannel(), bytes);
    output->Commit();
}

void StreamDecode(const Arguments& arguments) {
    const std::unique_ptr<PayloadInput> input = OpenPayloadInput(arguments.file);
    const std::unique_ptr<OutputTarget> output = OpenOutputTarget(arguments.output);
    Progress progress(2, 0);
    BinaryStreams::Decode(input->GetChannel(), output->GetChannel(), progress);
    output->Commit();
}

void StreamEncode(const Arguments& arguments) {
    const std::unique_ptr<PayloadInput> input = OpenPayloadInput(arguments.file);
    const auto size = static_cast<unsigned int>(input->Measure(BinaryStreams::MaxPayloadSize, 2));
    const std::unique_ptr<OutputTarget> output = OpenOutputTarget(arguments.output);
    Progress progress(2, 0);
    BinaryStreams::Encode(input->GetChannel(), size, output->GetChannel(), progress);
    output->Commit();
}

CLI::App* AddPayloadCommand(CLI::App& app, const char* name, const char* description, Arguments& arguments) {
    CLI::App* command = app.add_subcommand(name, description);
    command
        ->add_option("CONTENT-TYPE", arguments.contentType,
                     "Content type, in full or after '" + std::string(Catalogue::VendorPrefix) +
                         "' (such as boolean+binary)")
        ->required();
    command->add_option("FILE", arguments.file, "Input file; standard input when absent or '-'");
    command->add_option("-o,--output", arguments.output,
                        "Output file instead of standard output; replaced only once the answer is complete, "
                        "left as it was on failure");
    return command;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Inspect, encode and transcode varnhold-messages payloads.", kProgram);
    // The version is that of the library actually loaded, which is the one that does the work.
    app.set_version_flag("--version",
                         std::string(kProgram) + " " +
                             Varnhold::Server::Communication::Messages::GetLibraryVersion().Text,
                         "Print the version and exit");
    app.require_subcommand(1);
    app.footer("Exit codes: 0 success, 1 input that cannot be decoded or encoded, 2 wrong use.\n");

    const std::vector<std::string> encodings = {"raw", "hex", "base64"};

    CLI::App* types = app.add_subcommand("types", "List every content type with its message class");
    Arguments decodeArguments;
    CLI::App* decode = AddPayloadCommand(app, "decode", "Print the JSON form of a payload", decodeArguments);
    decode->add_flag("--pretty", decodeArguments.pretty, "Indent the JSON form");
    decode->add_flag("--expand", decodeArguments.expand,
                     "Multipart only: decode each part by its own content type (see below)");
    decode->footer(
        "--expand prints {\"parts\":[{\"content-type\":\"...\",\"message\":<JSON form>},...]}: each part's\n"
        "message in its JSON form, a multipart part expanded in turn, a binary+binary part as a Base64\n"
        "string. A part's content type must be exactly one that 'types' lists, as a receiver compares\n"
        "it (the short and case-insensitive forms are for the command line only). A part whose content\n"
        "type is not, or whose bytes do not decode, fails the command; the message names the part by its\n"
        "index from 0 (2.0 for the first part of part 2).\n"
        "\n"
        "binary+binary with raw input is streamed, without the 256 MiB input limit: the payload bytes\n"
        "are written as they arrive. With -o the file appears only once the payload is complete, as for\n"
        "every command; on standard output a failure after part of the payload (input cut short, bytes\n"
        "left over) cannot take back what was written. On a terminal, a transfer that takes more than a\n"
        "second shows its progress on standard error.\n"
        "\n"
        "Exit codes: 0 success, 1 input that cannot be decoded, 2 wrong use.\n");
    decode
        ->add_option("--input-encoding", decodeArguments.encoding,
                     "How the payload is written: raw, hex, base64")
        ->check(CLI::IsMember(encodings));
    Arguments encodeArguments;
    CLI::App* encode = AddPayloadCommand(app, "encode", "Write the payload of a JSON form", encodeArguments);
    encode
        ->add_option("--output-encoding", encodeArguments.encoding,
                     "How to write the payload: raw, hex, base64")
        ->check(CLI::IsMember(encodings));
    encode->footer(
        "binary+binary with raw output frames raw bytes as a stream, without the 256 MiB input limit:\n"
        "the size comes from the file, or, for a pipe, from a temporary copy of it in $TMPDIR (or /tmp);\n"
        "at most 4294967295 bytes. With -o the file appears only once the payload is complete. On a\n"
        "terminal, a transfer that takes more than a second shows its progress on standard error.\n"
        "\n"
        "Exit codes: 0 success, 1 input that cannot be encoded, 2 wrong use.\n");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help answers 0; every other complaint of the parser is a wrong use.
        return app.exit(error) == 0 ? 0 : kExitUsage;
    }

    std::string what = "types";
    try {
        if (types->parsed()) {
            WriteOutput(Commands::Types(), "");
            return 0;
        }
        const bool decoding = decode->parsed();
        const Arguments& arguments = decoding ? decodeArguments : encodeArguments;
        const Catalogue::Entry& entry = Resolve(arguments.contentType);
        what = std::string(decoding ? "decode " : "encode ") + std::string(entry.GetShortForm());
        if (decoding && arguments.expand && !Commands::IsMultipart(entry)) {
            throw UsageError("--expand applies to multipart content types only.");
        }
        if (IsStreamed(entry, arguments)) {
            if (decoding) {
                StreamDecode(arguments);
            } else {
                StreamEncode(arguments);
            }
            return 0;
        }
        const std::string input = ReadInput(arguments.file);
        std::string answer;
        if (!decoding) {
            answer = Commands::Encode(entry, input, arguments.GetEncoding());
        } else if (arguments.expand) {
            answer = Commands::Expand(entry, Commands::DecodeText(input, arguments.GetEncoding()),
                                      arguments.pretty);
        } else {
            answer = Commands::Decode(entry, Commands::DecodeText(input, arguments.GetEncoding()),
                                      arguments.pretty);
        }
        WriteOutput(answer, arguments.output);
        return 0;
    } catch (const UsageError& error) {
        std::cerr << kProgram << ": " << error.what() << "\n";
        return kExitUsage;
    } catch (const QXException& failure) {
        PrintFailure(what, failure);
        return kExitFailure;
    } catch (const std::exception& failure) {
        std::cerr << kProgram << ": " << what << " failed: " << failure.what() << "\n";
        return kExitFailure;
    }
}
